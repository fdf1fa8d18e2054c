/*
 * Formats a UTC offset as sign, hours and minutes, dropping leftover seconds.
 */
#include "platform/local_time.h"

#include <cstdio>
#include <cstdlib>

namespace kelunord::platform {

std::string OffsetText(long secondsEast) {
  // The sign is taken off before dividing: -12600 gives 210 minutes, hence "-03:30".
  const long minutes = std::labs(secondsEast) / 60;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", secondsEast < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return buf;
}

}  // namespace kelunord::platform
