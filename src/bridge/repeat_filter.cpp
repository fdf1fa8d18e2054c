/*
 * Remembers one failure key, when it was last logged and how many repeats were kept quiet; another
 * key starts afresh.
 */
#include "bridge/repeat_filter.h"

namespace kelunord::bridge {

std::optional<uint64_t> RepeatFilter::Admit(const Key& key, Clock::time_point now) {
  if (!last_ || !(*last_ == key)) {
    last_ = key;
    loggedAt_ = now;
    quiet_ = 0;
    return 0;
  }
  if (now - loggedAt_ < kInterval) {
    ++quiet_;
    return std::nullopt;
  }
  const uint64_t kept = quiet_;
  loggedAt_ = now;
  quiet_ = 0;
  return kept;
}

}  // namespace kelunord::bridge
