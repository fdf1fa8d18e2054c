#include "simulator/file_watch.h"

#include <chrono>

namespace kelunord::simulator {

FileWatch::FileWatch(std::string path, NowNs now, std::optional<int64_t> tickNs)
    : path_(std::move(path)), now_(std::move(now)),
      // Twice the volume's tick: the clock that stamped the file and the one read here may differ by one.
      unsureNs_(2 * tickNs.value_or(platform::ModificationTickNs(path_))) {}

int64_t FileWatch::SystemNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool FileWatch::Changed() {
  const std::optional<platform::FileStamp> stamp = platform::StampOf(path_);
  if (seen_ && !unsure_ && stamp == stamp_) return false;
  seen_ = true;
  stamp_ = stamp;
  const int64_t age = stamp ? now_() - stamp->modifiedNs : unsureNs_;
  unsure_ = age < unsureNs_ && age > -unsureNs_;
  return true;
}

}  // namespace kelunord::simulator
