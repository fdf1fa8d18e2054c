#include "operator/settings_view.h"

#include "operator/texts.h"
#include "platform/paths.h"

namespace kelunord::op {

SettingsControls ControlsFrom(const settings::TStatus& status) {
  // Positional: the order must follow SettingsControls, whose bools would swap silently.
  return {status.RunAtStartup, status.AutoStart, status.ArqLog, status.Path, status.COM, status.ExeMode == 1};
}

void CopyBack(const SettingsControls& controls, settings::TStatus& status) {
  status.RunAtStartup = controls.CBInicializa;
  status.AutoStart = controls.cbAutoExecutar;
  status.ArqLog = controls.cbGerarLog;
  status.Path = controls.EdCaminho;
  status.COM = controls.cbPorta;
  // Any ExeMode but 1 comes back as 2, so a record holding 0 is changed by the round trip.
  status.ExeMode = controls.rbRelogio ? 1 : 2;
}

void SBDiretorioClick(SettingsView& view) {
  if (auto folder = view.PickFolder(kFolderBrowserTitle, view.Read().EdCaminho))
    view.SetCaminho(platform::FromHostPath(*folder));
}

}  // namespace kelunord::op
