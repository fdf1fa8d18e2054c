#pragma once
// The driver library's INI file and the keys the program writes into it.
#include <string>

#include "driver/UnitDeclaracoes.h"

namespace kelunord::driver {

inline constexpr const char* kIniSection = "sistema";

// "zarovi32.ini" in the Windows system directory.
std::string DriverIniPath();

// Writes one string value into the driver INI file; throws on a refused write.
void WriteDriverIni(const std::string& section, const std::string& key, const std::string& value);

// Start-up: "retorno"=1 and "ConfigRede"=2, so the library answers through a
// return file, then the library rereads its INI file.
void WriteStartupDriverKeys(const DriverApi& api);

// Confirmed close: both keys back to "0"; no reload.
void WriteClosingDriverKeys();

// After a confirmed settings change: "Path" and "Porta", then reload.
void WriteWatchDirAndPort(const DriverApi& api, const std::string& path, const std::string& port);

}  // namespace kelunord::driver
