#include "ui/UnitSmartHelp.h"

#include "operator/menus.h"
#include "ui_UnitSmartHelp.h"

namespace kelunord::ui {

TFormSmartHelp::TFormSmartHelp(QWidget* parent) : TDialogForm(false, parent), ui_(std::make_unique<Ui::TFormSmartHelp>()) {
  ui_->setupUi(this);
  FixSize();
  // The lines come from the key table, so the list cannot drift from the keys.
  QLabel* const labels[] = {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4,
                            ui_->Label5, ui_->Label6, ui_->Label7, ui_->Label8};
  const auto keys = op::ShortcutKeys();
  for (size_t i = 0; i < std::size(labels) && i < keys.size(); ++i)
    labels[i]->setText(QString::fromStdString(op::ShortcutListLine(keys[i])));
}

TFormSmartHelp::~TFormSmartHelp() = default;

}  // namespace kelunord::ui
