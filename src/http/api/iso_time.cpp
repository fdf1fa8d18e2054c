/*
 * Turns clock times, or whole seconds since the epoch, into UTC text by splitting them into a
 * calendar day and a time of day.
 */
#include "http/api/iso_time.h"

#include <cstdio>

namespace kelunord::http {

std::string IsoTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Rounds down, also before 1970: one second before the epoch gives 1969-12-31 and 23:59:59, not
  // a negative clock.
  const auto day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss clock{floor<seconds>(t - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::string IsoSeconds(int64_t seconds) {
  return IsoTime(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}

}  // namespace kelunord::http
