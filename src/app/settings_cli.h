#pragma once
// Configuring a machine without a display: --settings shows the settings
// record, --set changes it as a confirmed settings dialog does.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.h"
#include "settings/TStatus.h"
#include "settings/http_settings.h"
#include "settings/log_settings.h"

namespace kelunord::app {

// A setting's name and the values it takes, for --help and the tests that
// hold the documentation to the settings tables.
struct SettingInfo {
  const char* name;
  const char* expected;
};
// Every setting --set knows: the original ones first, then the log's size
// limit, then the HTTP ones.
std::vector<SettingInfo> AllSettings();

// --set and/or --settings (set first, then show); the exit status. Settings
// that cannot be read, or hold a value out of range, are not shown: said on
// the standard error, with status 5.
int RunSettingsCommand(const Options& options);

// One Name=value line per setting: COM, Path, ExeMode, AutoStart, ArqLog,
// RunAtStartup; Booleans as 0 or 1.
void PrintSettings(const settings::TStatus& status, std::ostream& out);

// ArqLogMaxMB.
void PrintLogSettings(const settings::LogSettings& log, std::ostream& out);

// HttpPort, HttpBind, HttpToken (only whether one is set), HttpOrigins, HttpHosts.
void PrintHttpSettings(const settings::HttpSettings& http, std::ostream& out);

// Applies "Name=value" texts to the records (HttpToken becomes its digest). Returns the message for the first
// one that names no setting or holds a value the setting cannot take (the
// record is then partly changed), or an empty text.
std::string ApplyAssignments(const std::vector<std::string>& assignments, settings::TStatus& status,
                             settings::HttpSettings& http, settings::LogSettings& log);

// Checks every assignment before anything is written; then loads the
// settings, applies them, saves the settings, writes the driver INI keys
// "Path" and "Porta" and has the driver library reload its INI file. While
// another monitor serves the watch directory (before or after), says that it
// applies them once restarted. Exit status (exit_status.h): 0 done, 2 a bad
// name or value (nothing written), 5 settings that cannot be read or a value
// out of range that the command leaves so (nothing written), 1 a failure.
int ApplySettingsFromCommandLine(const std::vector<std::string>& assignments, const std::string& driverPath,
                                 std::ostream& err);

}  // namespace kelunord::app
