/*
 * Gives dialogs a fixed frame, centres them once and filters Esc before QDialog sees it.
 */
#include "ui/dialog_form.h"

#include <QKeyEvent>

#include "ui/form_helpers.h"

namespace kelunord::ui {

TDialogForm::TDialogForm(bool hasCancelButton, QWidget* parent) : QDialog(parent), hasCancelButton_(hasCancelButton) {
  InitUiResources();
}

void TDialogForm::FixSize() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(size());
}

void TDialogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later showings skip this, so a dialog the operator has moved reopens where it was left.
  if (!centred_) {
    centred_ = true;
    CenterOnScreen(this);
  }
}

void TDialogForm::keyPressEvent(QKeyEvent* event) {
  // QDialog would take Esc as reject and close.
  if (event->key() == Qt::Key_Escape && !hasCancelButton_) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace kelunord::ui
