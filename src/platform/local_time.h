#pragma once
// The machine's local time, with its offset from UTC, for people to read.
#include <chrono>
#include <string>

namespace kelunord::platform {

// "14/12/2026 11:16:04 -03:00": day/month/year, to the second, in the
// machine's time zone, with that zone's offset at the moment.
std::string LocalTimeText(std::chrono::system_clock::time_point t);

// "-03:00" from an offset east of UTC in seconds.
std::string OffsetText(long secondsEast);

}  // namespace kelunord::platform
