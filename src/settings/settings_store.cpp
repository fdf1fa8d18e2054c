/*
 * Moves the settings record between memory and the registry, with fields such as COM under the
 * settings key but RunAtStartup told by the Run-key value. Loading for service checks the store,
 * then reads, then checks the values; a confirmed change is saved before the driver's INI file is
 * touched.
 */
#include "settings/settings_store.h"

#include "driver/driver_ini.h"
#include "platform/paths.h"
#include "settings/UnitFunctionsUtils.h"
#include "settings/settings_check.h"

namespace kelunord::settings {

namespace {
constexpr RootKey kMachine = RootKey::LocalMachine;

// The login start runs the window program: from its console twin
// (kelunord-monitor.com, --set RunAtStartup=1) that is the .exe beside it.
std::string WindowProgramPath() {
  std::string path = platform::ExecutablePath();
  const size_t n = path.size();
  // The length test keeps n - 4 from wrapping below zero. An ending spelled "Com", or none at all,
  // leaves the path as it is.
  if (n >= 4 && path[n - 4] == '.' && (path.compare(n - 3, 3, "com") == 0 || path.compare(n - 3, 3, "COM") == 0))
    path.replace(n - 3, 3, "exe");
  return path;
}
}  // namespace

void LoadSettings(TStatus& status, bool& logEnabled) {
  status.COM = ReadRegString(kMachine, kSettingsKey, "COM", "COM1");
  status.Path = ReadRegString(kMachine, kSettingsKey, "Path", "C:\\");
  status.ExeMode = ReadRegInteger(kMachine, kSettingsKey, "ExeMode", 1);
  status.AutoStart = ReadRegBool(kMachine, kSettingsKey, "AutoStart", false);
  status.ArqLog = ReadRegBool(kMachine, kSettingsKey, "ArqLog", false);
  logEnabled = status.ArqLog;
  // Any text counts as on; it is not compared with this program's path.
  status.RunAtStartup = !ReadRegString(kMachine, kRunKey, kRunValueName, "").empty();
}

void LoadServingSettings(TStatus& status, bool& logEnabled) {
  try {
    // Must come before LoadSettings, whose defaults for an unreadable store (COM1, ExeMode 1)
    // would pass the check below.
    CurrentRegistry().CheckReadable(kMachine);
  } catch (const std::exception& e) {
    status = TStatus{};
    logEnabled = false;
    throw UnreadableSettings(e);
  }
  LoadSettings(status, logEnabled);
  CheckServingValues(status);
}

void SaveSettings(const TStatus& status, bool& logEnabled) {
  WriteRegString(kMachine, kSettingsKey, "COM", status.COM);
  WriteRegString(kMachine, kSettingsKey, "Path", status.Path);
  WriteRegBool(kMachine, kSettingsKey, "AutoStart", status.AutoStart);
  WriteRegInteger(kMachine, kSettingsKey, "ExeMode", status.ExeMode);
  WriteRegBool(kMachine, kSettingsKey, "ArqLog", status.ArqLog);
  logEnabled = status.ArqLog;
  SetRunAtStartup(kRunValueName, WindowProgramPath(), status.RunAtStartup);
}

void ApplyConfirmedSettings(const TStatus& status, bool& logEnabled, const driver::DriverApi& api) {
  SaveSettings(status, logEnabled);
  // Reached only when SaveSettings has not thrown, so a failed save leaves the driver's settings
  // alone.
  driver::WriteWatchDirAndPort(api, status.Path, status.COM);
}

}  // namespace kelunord::settings
