#pragma once
// Which failures of a command file reach the activity log. A file that keeps
// failing (read-only, held open for hours) would otherwise add its entry at
// every cycle, twenty times a second: the first failure is logged, then at
// most one a minute with the count of those kept quiet, while the same
// unchanged file keeps failing the same way.
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace kelunord::bridge {

class RepeatFilter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::minutes(1);

  struct Key {
    platform::FileStamp stamp;
    int failure = 0;
    bool operator==(const Key&) const = default;
  };

  // nullopt: keep this failure quiet. Otherwise log it, together with the
  // returned number of failures kept quiet since the last one logged.
  std::optional<uint64_t> Admit(const Key& key, Clock::time_point now);
  // The file was served or is gone: its next failure is logged again.
  void Reset() { last_.reset(); }

 private:
  std::optional<Key> last_;
  Clock::time_point loggedAt_{};
  uint64_t quiet_ = 0;
};

}  // namespace kelunord::bridge
