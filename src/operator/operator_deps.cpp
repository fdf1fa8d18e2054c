/*
 * Binds the flows' function slots to the settings store and the driver INI functions. Only the
 * address of `api` is kept, so it must outlive the returned deps.
 */
#include "operator/operator_deps.h"

#include "driver/driver_ini.h"
#include "settings/settings_store.h"

namespace kelunord::op {

OperatorDeps ProgramDeps(const driver::DriverApi& api) {
  OperatorDeps deps;
  deps.api = &api;
  deps.settings.load = &settings::LoadSettings;
  deps.settings.applyConfirmed = &settings::ApplyConfirmedSettings;
  deps.settings.loadHttp = &settings::LoadHttpSettings;
  deps.ini.write = &driver::WriteDriverIni;
  deps.ini.writeStartupKeys = &driver::WriteStartupDriverKeys;
  deps.ini.writeClosingKeys = &driver::WriteClosingDriverKeys;
  return deps;
}

}  // namespace kelunord::op
