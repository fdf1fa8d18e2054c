#pragma once
// What the main window needs from outside the windows: the driver library,
// the settings store and the driver INI file. The program passes the real
// ones; tests pass their own.
#include <functional>
#include <string>

#include "bridge/activity_log.h"
#include "driver/UnitDeclaracoes.h"
#include "settings/TStatus.h"

namespace kelunord::ui {

struct DriverIniAccess {
  // One key of the driver INI file; throws on a refused write.
  std::function<void(const std::string& section, const std::string& key, const std::string& value)> write;
  // Start-up: "retorno"=1, "ConfigRede"=2, then the library rereads its INI file.
  std::function<void(const driver::DriverApi&)> writeStartupKeys;
  // Confirmed close: both keys back to "0".
  std::function<void()> writeClosingKeys;
};

struct SettingsAccess {
  std::function<void(settings::TStatus&, bool& logEnabled)> load;
  // A confirmed settings dialog: save, INI "Path" and "Porta", reload. Throws
  // at the failing step.
  std::function<void(const settings::TStatus&, bool& logEnabled, const driver::DriverApi&)> applyConfirmed;
};

struct PrincipalDeps {
  const driver::DriverApi* api = nullptr;
  SettingsAccess settings;
  DriverIniAccess ini;
  bridge::ActivityLog log;
  // Whether the desktop has a notification area.
  std::function<bool()> trayAvailable;
  // Run a job cycle as soon as a command file appears (off: the 50 ms ticks alone).
  bool fileWake = false;
};

// The program's own: the loaded driver library, the registry-backed settings
// store, the driver INI file in the system directory, the log beside the program.
PrincipalDeps ProgramDeps(const driver::DriverApi& api);

}  // namespace kelunord::ui
