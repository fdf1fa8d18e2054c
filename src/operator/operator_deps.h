#pragma once
// What the operator flows need from below: the driver library, the settings
// store and the driver INI file, as functions so that tests put their own in.
// ProgramDeps gives the program's real ones (registry-backed settings, the
// driver INI file in the system directory, the activity log of the program).
#include <functional>
#include <string>

#include "bridge/activity_log.h"
#include "driver/UnitDeclaracoes.h"
#include "settings/TStatus.h"
#include "settings/http_settings.h"

namespace kelunord::op {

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
  // The HTTP interface's settings; none: no HTTP interface.
  std::function<settings::HttpSettings()> loadHttp;
};

struct OperatorDeps {
  const driver::DriverApi* api = nullptr;
  SettingsAccess settings;
  DriverIniAccess ini;
  bridge::ActivityLog log;
};

OperatorDeps ProgramDeps(const driver::DriverApi& api);

}  // namespace kelunord::op
