#pragma once
// TFormAutoTeste: the printer test, the Qt view of the operator flows'
// printer test (operator/printer_test.h). Each showing runs the test: waiting
// panel, the driver queries, then the results panel or the failure panel.
#include <memory>

#include "driver/UnitDeclaracoes.h"
#include "operator/main_view.h"
#include "operator/printer_test.h"
#include "ui/dialog_form.h"

class QGroupBox;

namespace Ui {
class TFormAutoTeste;
}

namespace kelunord::ui {

class TFormAutoTeste : public TDialogForm, public op::PrinterTestView, public op::ModalDialog {
  Q_OBJECT
 public:
  using IniWriter = op::PrinterTestFlow::IniWriter;

  TFormAutoTeste(const driver::DriverApi& api, IniWriter writeIni, QWidget* parent = nullptr);
  ~TFormAutoTeste() override;

  using Panel = op::TestPanel;
  // The panel in front.
  Panel FrontPanel() const;

  op::MessageAnswer ShowMessage(const op::Message& message) override;
  void BringToFront(op::TestPanel panel) override;
  void ShowValue(op::TestValue value, const std::string& text) override;
  void CloseDialog() override;
  void ShowModal() override;

 public slots:
  void FormActivate();
  void RunPrinterTest();
  void Button1Click();
  void Button2Click();
  void BtnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 public:
  void done(int result) override;  // FormClose: every close passes here

 private:
  QGroupBox* PanelBox(Panel panel) const;

  std::unique_ptr<Ui::TFormAutoTeste> ui_;
  op::PrinterTestFlow flow_;
  bool activationPending_ = false;
};

}  // namespace kelunord::ui
