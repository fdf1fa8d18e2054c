#pragma once
// TFormSmartHelp: the list of the main window's shortcut keys.
#include <memory>

#include "operator/main_view.h"
#include "ui/dialog_form.h"

namespace Ui {
class TFormSmartHelp;
}

namespace kelunord::ui {

class TFormSmartHelp : public TDialogForm, public op::ModalDialog {
  Q_OBJECT
 public:
  explicit TFormSmartHelp(QWidget* parent = nullptr);
  ~TFormSmartHelp() override;
  void ShowModal() override { exec(); }

 private:
  std::unique_ptr<Ui::TFormSmartHelp> ui_;
};

}  // namespace kelunord::ui
