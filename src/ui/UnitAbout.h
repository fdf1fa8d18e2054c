#pragma once
// TFromAbout: the about box, with the maker's web and e-mail links.
#include <memory>

#include "operator/main_view.h"
#include "ui/dialog_form.h"

namespace Ui {
class TFromAbout;
}

namespace kelunord::ui {

class TFromAbout : public TDialogForm, public op::ModalDialog {
  Q_OBJECT
 public:
  explicit TFromAbout(QWidget* parent = nullptr);
  ~TFromAbout() override;
  void ShowModal() override { exec(); }

 public slots:
  void lblSiteClick();
  void lblEmailClick();
  void BtnOKClick();

 private:
  std::unique_ptr<Ui::TFromAbout> ui_;
};

}  // namespace kelunord::ui
