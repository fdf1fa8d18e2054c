/*
 * Writes the program's settings into the driver's INI file, with each function going through
 * WriteDriverIni so that path and error handling stay in one place.
 */
#include "driver/driver_ini.h"

#include "platform/ini_file.h"
#include "platform/paths.h"

namespace kelunord::driver {

std::string DriverIniPath() { return platform::SystemDirectory() + "\\zarovi32.ini"; }

void WriteDriverIni(const std::string& section, const std::string& key, const std::string& value) {
  platform::WriteProfileString(DriverIniPath(), section, key, value);
}

void WriteStartupDriverKeys(const DriverApi& api) {
  WriteDriverIni(kIniSection, "retorno", "1");
  WriteDriverIni(kIniSection, "ConfigRede", "2");
  // Comes after both writes, so that the reread finds the two new values together.
  api.Kelunord_FI_ReloadINIFile();
}

void WriteClosingDriverKeys() {
  WriteDriverIni(kIniSection, "retorno", "0");
  WriteDriverIni(kIniSection, "ConfigRede", "0");
}

void WriteWatchDirAndPort(const DriverApi& api, const std::string& path, const std::string& port) {
  WriteDriverIni(kIniSection, "Path", path);
  WriteDriverIni(kIniSection, "Porta", port);
  // Reloading last keeps the library from pairing the new path with the old port.
  api.Kelunord_FI_ReloadINIFile();
}

}  // namespace kelunord::driver
