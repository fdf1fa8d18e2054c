#pragma once
// TFormAutoTeste: the printer test dialog. Three panels at one place (waiting,
// failure, results), of which one is in front; each showing starts a test run,
// which the test flow performs through this view.
#include <array>
#include <functional>
#include <string>

#include "winui/modal_dialog.h"

namespace kelunord::winui {

class TFormAutoTeste : public ModalDialog {
 public:
  enum class Panel { Aguarde, Erro, Informacoes };
  // The value labels, top to bottom.
  enum class Value { NumeroSerie, Loja, Caixa, Firmware, Data, Hora, VersaoDLL };

  TFormAutoTeste();
  // The test run, started at every showing and by "Reiniciar Teste".
  void SetTestRun(std::function<void()> run) { run_ = std::move(run); }

  // Brings a panel to the front and paints it at once.
  void BringToFront(Panel panel);
  Panel FrontPanel() const { return front_; }
  void SetValue(Value value, const std::string& text);

 protected:
  void OnInit() override;
  bool OnCommand(int id, int code) override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  void FormActivate();
  void FormClose();
  std::function<void()> run_;
  Panel front_ = Panel::Aguarde;
  // The labels keep what the last run wrote into them, from showing to showing.
  std::array<std::string, 7> values_;
};

}  // namespace kelunord::winui
