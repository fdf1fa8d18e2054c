#pragma once
// TFormConfiguracoes: the settings dialog. It holds the controls and the
// folder browser; the settings flow fills it, shows it and applies it.
#include <string>

#include "winui/modal_dialog.h"

namespace kelunord::winui {

// What the dialog shows and the operator changes, in the controls' terms.
struct SettingsControls {
  bool inicializa = false;     // CBInicializa
  bool autoExecutar = false;   // cbAutoExecutar
  bool gerarLog = false;       // cbGerarLog
  std::string caminho = "C:\\";  // EdCaminho (ANSI code page)
  std::string porta = "COM1";  // cbPorta
  bool relogio = true;         // rbRelogio on, else rbJanela
};

class TFormConfiguracoes : public ModalDialog {
 public:
  TFormConfiguracoes();
  // Before each showing.
  void Fill(const SettingsControls& values) { values_ = values; }
  // After OK: what the controls held (EdCaminho as it reads back: capitals).
  const SettingsControls& Values() const { return values_; }

 protected:
  void OnInit() override;
  bool OnCommand(int id, int code) override;
  HBRUSH DialogBrush() const override;
  bool HasCancelButton() const override { return true; }

 private:
  void SBDiretorioClick();
  void ReadBack();
  SettingsControls values_;
};

}  // namespace kelunord::winui
