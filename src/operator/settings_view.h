#pragma once
// The settings dialog as the settings flow sees it.
//
// View interface SettingsView (the dialog "Kelunord MONITOR - Configurações"):
//   Fill(controls)  sets every control; Read() gives them back as they stand.
//   ShowModal()     shows it modally; true when it ended with OK (Enter, the
//                   OK button), false for Cancel, Esc or the close button.
//   SetCaminho(t)   the watch-directory field's text (read-only field; the
//                   toolkit may show it in capitals, as on Windows).
//   PickFolder(title, startAt)  the desktop's folder browser, file-system
//                   folders only, opened at startAt (a path as the program
//                   writes it: the watch directory the field shows) where the
//                   toolkit's browser can start somewhere; the chosen folder
//                   as this host names it, or nothing when cancelled.
// SBDiretorioClick is what the "..." button does; ControlsFrom and CopyBack
// move the settings record into the controls and back.
#include <optional>
#include <string>

#include "settings/TStatus.h"

namespace kelunord::op {

struct SettingsControls {
  bool CBInicializa = false;    // run at Windows start
  bool cbAutoExecutar = false;  // AutoStart
  bool cbGerarLog = false;      // ArqLog
  std::string EdCaminho;        // Path
  std::string cbPorta;          // COM, free text
  bool rbRelogio = true;        // ExeMode 1; otherwise rbJanela (ExeMode 2)
};

class SettingsView {
 public:
  virtual ~SettingsView() = default;
  virtual void Fill(const SettingsControls& controls) = 0;
  virtual SettingsControls Read() const = 0;
  virtual bool ShowModal() = 0;
  virtual void SetCaminho(const std::string& path) = 0;
  virtual std::optional<std::string> PickFolder(const std::string& title, const std::string& startAt) = 0;
};

// ExeMode 1 switches "Relógio" on; any other value "Janela".
SettingsControls ControlsFrom(const settings::TStatus& status);
// ExeMode becomes 1 for "Relógio", otherwise 2.
void CopyBack(const SettingsControls& controls, settings::TStatus& status);

// The folder browser titled "Selecione o Diretório", at the field's folder; a
// chosen folder becomes the field's text, written as the program writes
// paths (a folder in a drive of the prefix as "C:\..."), a cancel keeps it.
void SBDiretorioClick(SettingsView& view);

}  // namespace kelunord::op
