#include "settings/log_settings.h"

#include "settings/UnitFunctionsUtils.h"

namespace kelunord::settings {

uint64_t LoadLogSizeLimit() {
  int32_t mib = ReadRegInteger(RootKey::LocalMachine, kSettingsKey, "ArqLogMaxMB", kDefaultLogMaxMiB);
  if (mib < 0) mib = kDefaultLogMaxMiB;
  return static_cast<uint64_t>(mib) * 1024 * 1024;
}

}  // namespace kelunord::settings
