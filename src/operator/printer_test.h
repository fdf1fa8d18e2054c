#pragma once
// The printer test: its run with the two restore orders, the result-code
// messages, and its three panels.
//
// View interface PrinterTestView (a MessageView, the dialog "Informações da
// impressora"):
//   BringToFront(panel)  shows one of the three panels; for Aguarde the dialog
//                        is repainted at once, before the blocking calls.
//   ShowValue(v, text)   a value label; text is the driver's bytes up to their
//                        zero (Windows-1252).
//   CloseDialog()        closes the dialog (it then calls FormClose).
// The toolkit calls FormActivate each time the dialog is shown and active,
// Button1Click ("Reiniciar Teste"), Button2Click ("Fechar"), BtnOKClick
// ("&OK"), and FormClose on every close, title-bar button included.
#include <cstdint>
#include <functional>
#include <string>

#include "driver/UnitDeclaracoes.h"
#include "operator/message_view.h"

namespace kelunord::op {

enum class TestPanel { Aguarde, Erro, Informacoes };
enum class TestValue { NumeroSerie, Firmware, Caixa, Data, Hora, Loja, VersaoDLL };

class PrinterTestView : public MessageView {
 public:
  virtual void BringToFront(TestPanel panel) = 0;
  virtual void ShowValue(TestValue value, const std::string& text) = 0;
  virtual void CloseDialog() = 0;
};

class PrinterTestFlow {
 public:
  using IniWriter = std::function<void(const std::string& section, const std::string& key, const std::string& value)>;

  PrinterTestFlow(const driver::DriverApi& api, IniWriter writeIni, PrinterTestView& view);

  void FormActivate();   // runs the test
  void Button1Click();   // runs it again
  void Button2Click();   // closes
  void BtnOKClick();     // closes
  void FormClose();      // the waiting panel goes in front for the next showing

  // One run. A failure of the failure path itself (its INI write) is shown in
  // the default error box and ends the run there.
  void RunPrinterTest();

 private:
  void Run();
  void CheckDriverResult(int32_t code);

  const driver::DriverApi& api_;
  IniWriter writeIni_;
  PrinterTestView& view_;
};

}  // namespace kelunord::op
