#pragma once
// The activity log's size limit, under the same registry key as the other
// settings ("ArqLogMaxMB", in MiB; 0 lets the log grow). Windows programs keep
// their log small themselves; on Linux the system's logrotate rotates the
// services' logs, and the limit is there for a prefix that no rule covers.
// The settings dialog does not show it; --set and --settings do.
#include <cstdint>

namespace kelunord::settings {

#ifdef _WIN32
inline constexpr int32_t kDefaultLogMaxMiB = 4;
#else
inline constexpr int32_t kDefaultLogMaxMiB = 0;
#endif
inline constexpr int32_t kHighestLogMaxMiB = 1024;

struct LogSettings {
  int32_t ArqLogMaxMB = kDefaultLogMaxMiB;

  bool operator==(const LogSettings&) const = default;
};

LogSettings LoadLogSettings();  // never fails; a missing, unreadable or negative value takes the default
void SaveLogSettings(const LogSettings& log);  // throws RegistryError

// The limit in bytes; 0: none.
uint64_t LoadLogSizeLimit();

}  // namespace kelunord::settings
