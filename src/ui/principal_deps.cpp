#include "ui/principal_deps.h"

#include <QSystemTrayIcon>

#include "driver/driver_ini.h"
#include "settings/settings_store.h"

namespace kelunord::ui {

PrincipalDeps ProgramDeps(const driver::DriverApi& api) {
  PrincipalDeps deps;
  deps.api = &api;
  deps.settings.load = &settings::LoadSettings;
  deps.settings.applyConfirmed = &settings::ApplyConfirmedSettings;
  deps.ini.write = &driver::WriteDriverIni;
  deps.ini.writeStartupKeys = &driver::WriteStartupDriverKeys;
  deps.ini.writeClosingKeys = &driver::WriteClosingDriverKeys;
  deps.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
  return deps;
}

}  // namespace kelunord::ui
