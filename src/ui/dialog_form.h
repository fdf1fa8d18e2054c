#pragma once
// The common frame of the dialogs: dialog border with a close button only,
// centred on the desktop at the first showing, and Esc acting only where the
// dialog has a cancel button.
#include <QDialog>

namespace kelunord::ui {

class TDialogForm : public QDialog {
  Q_OBJECT
 public:
  TDialogForm(bool hasCancelButton, QWidget* parent);

 protected:
  // After setupUi: the form's designed size becomes its fixed size.
  void FixSize();
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool hasCancelButton_;
  bool centred_ = false;
};

}  // namespace kelunord::ui
