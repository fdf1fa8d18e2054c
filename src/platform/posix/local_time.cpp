/*
 * Formats a time point as local date and time to the second, followed by OffsetText's rendering of
 * the UTC offset.
 */
#include "platform/local_time.h"

#include <ctime>

namespace kelunord::platform {

std::string LocalTimeText(std::chrono::system_clock::time_point t) {
  const time_t s = std::chrono::system_clock::to_time_t(t);
  struct tm tm {};
  localtime_r(&s, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S ", &tm);
  return buf + OffsetText(tm.tm_gmtoff);
}

}  // namespace kelunord::platform
