#pragma once
// The activity log's size limit, under the same registry key as the other
// settings ("ArqLogMaxMB", in MiB; 0 lets the log grow). Windows programs keep
// their log small themselves; on Linux the system's logrotate rotates it.
#include <cstdint>

namespace kelunord::settings {

#ifdef _WIN32
inline constexpr int32_t kDefaultLogMaxMiB = 4;
#else
inline constexpr int32_t kDefaultLogMaxMiB = 0;
#endif

// The limit in bytes; a missing, unreadable or negative value takes the default.
uint64_t LoadLogSizeLimit();

}  // namespace kelunord::settings
