/*
 * Checks the places the monitor uses in order: prefix, settings, driver INI file, activity log
 * and, with a prefix and HTTP on, the key store. The first refusal throws and skips the rest, so
 * the caller must not go on to serve.
 */
#include "app/own_places.h"

#include "bridge/activity_log.h"
#include "driver/driver_ini.h"
#include "http/http_interface.h"
#include "platform/case_insensitive.h"
#include "platform/own_place.h"
#include "platform/paths.h"
#include "platform/private_dir.h"
#include "settings/http_settings.h"
#include "settings/registry.h"

namespace kelunord::app {

void SecureMonitorPlaces() {
  const std::filesystem::path prefix = platform::EnsureOwnPrefix();
  settings::CheckRegistryPlace();
  // The first three characters of this path stand for the drive, as in "C:\", and become the
  // shared part of the check.
  const std::string ini = driver::DriverIniPath();
  platform::CheckOwnPlace(platform::ResolveCaseless(platform::ToHostPath(ini)),
                          {.shared = platform::ToHostPath(ini.substr(0, 3)), .ownerOf = {}, .tightenBelow = prefix});
  platform::CheckOwnPlace(bridge::ActivityLog().Path(), {.shared = {}, .ownerOf = {}, .tightenBelow = prefix});
  // Windows has no prefix: its key store lies in ProgramData, made the
  // monitor's own where the store opens it.
  if (prefix.empty() || settings::LoadHttpSettings().HttpPort == 0) return;
  const std::filesystem::path store = http::DefaultStoreDir();
  try {
    platform::EnsureOwnPrivateDir(store);
  } catch (const platform::PrivateDirError& e) {
    // Rethrown as ForeignPlace, with the folder named, so that callers get the same type as for
    // the other places.
    throw platform::ForeignPlace("Recusado: " + store.string() + ": " + e.what());
  }
}

}  // namespace kelunord::app
