#include "platform/local_time.h"

#include <ctime>

namespace kelunord::platform {

std::string LocalTimeText(std::chrono::system_clock::time_point t) {
  const time_t s = std::chrono::system_clock::to_time_t(t);
  struct tm tm {};
  localtime_s(&tm, &s);
  char buf[64];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S ", &tm);
  struct tm asUtc = tm;
  // The local wall-clock time read as UTC, less the instant: the offset east.
  return buf + OffsetText(static_cast<long>(_mkgmtime(&asUtc) - s));
}

}  // namespace kelunord::platform
