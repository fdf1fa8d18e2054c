#pragma once
// TFormAutoTeste: the printer test dialog, the printer test flow's view.
// Three panels at one place (waiting, failure, results), of which one is in
// front; each showing starts a test run.
#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "operator/main_view.h"
#include "operator/printer_test.h"
#include "winui/dialog_window.h"

namespace kelunord::winui {

class TFormAutoTeste : public DialogWindow, public op::PrinterTestView, public op::ModalDialog {
 public:
  TFormAutoTeste(const driver::DriverApi& api, op::PrinterTestFlow::IniWriter writeIni);
  void SetOwner(HWND owner) { owner_ = owner; }

  // op::ModalDialog
  void ShowModal() override { Run(owner_); }
  // op::PrinterTestView
  op::MessageAnswer ShowMessage(const op::Message& message) override;
  void BringToFront(op::TestPanel panel) override;
  void ShowValue(op::TestValue value, const std::string& text) override;
  void CloseDialog() override;

 protected:
  void OnInit() override;
  bool OnCommand(int id, int code) override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  HWND owner_ = nullptr;
  op::PrinterTestFlow flow_;
  op::TestPanel front_ = op::TestPanel::Aguarde;
  // The value labels keep what the last run wrote, from showing to showing.
  std::array<std::string, 7> values_;
};

}  // namespace kelunord::winui
