#pragma once
// What the operator flows need from below: the driver library, the settings
// store, the driver INI file and the HTTP interface, as functions so that
// tests put their own in. app/program_deps.h gives the program's real ones.
#include <functional>
#include <string>

#include "bridge/activity_log.h"
#include "driver/UnitDeclaracoes.h"
#include "settings/TStatus.h"
#include "operator/http_host.h"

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
};

struct OperatorDeps {
  const driver::DriverApi* api = nullptr;
  SettingsAccess settings;
  DriverIniAccess ini;
  // The HTTP interface; none: no HTTP interface.
  HttpStart startHttp;
  bridge::ActivityLog log;
};

}  // namespace kelunord::op
