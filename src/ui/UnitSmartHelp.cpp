#include "ui/UnitSmartHelp.h"

#include "ui_UnitSmartHelp.h"

namespace kelunord::ui {

TFormSmartHelp::TFormSmartHelp(QWidget* parent) : TDialogForm(false, parent), ui_(std::make_unique<Ui::TFormSmartHelp>()) {
  ui_->setupUi(this);
  FixSize();
}

TFormSmartHelp::~TFormSmartHelp() = default;

}  // namespace kelunord::ui
