/*
 * Reads and writes the log's size limit as whole MiB and converts it to bytes for the log's
 * writer.
 */
#include "settings/log_settings.h"

#include "settings/UnitFunctionsUtils.h"

namespace kelunord::settings {

LogSettings LoadLogSettings() {
  LogSettings log;
  log.ArqLogMaxMB = ReadRegInteger(RootKey::LocalMachine, kSettingsKey, "ArqLogMaxMB", kDefaultLogMaxMiB);
  if (log.ArqLogMaxMB < 0) log.ArqLogMaxMB = kDefaultLogMaxMiB;
  return log;
}

void SaveLogSettings(const LogSettings& log) {
  WriteRegInteger(RootKey::LocalMachine, kSettingsKey, "ArqLogMaxMB", log.ArqLogMaxMB);
}

// Widening comes before the multiplication, since 2048 MiB in bytes already exceeds int32_t. A
// negative limit has been replaced by then, so the cast cannot turn it into a huge one.
uint64_t LoadLogSizeLimit() { return static_cast<uint64_t>(LoadLogSettings().ArqLogMaxMB) * 1024 * 1024; }

}  // namespace kelunord::settings
