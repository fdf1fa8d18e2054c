#pragma once
// TFormSmartHelp: the list of the main window's shortcut keys.
#include <memory>

#include "ui/dialog_form.h"

namespace Ui {
class TFormSmartHelp;
}

namespace kelunord::ui {

class TFormSmartHelp : public TDialogForm {
  Q_OBJECT
 public:
  explicit TFormSmartHelp(QWidget* parent = nullptr);
  ~TFormSmartHelp() override;

 private:
  std::unique_ptr<Ui::TFormSmartHelp> ui_;
};

}  // namespace kelunord::ui
