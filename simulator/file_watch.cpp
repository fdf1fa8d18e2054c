#include "simulator/file_watch.h"

#include <chrono>

namespace kelunord::simulator {
namespace {

// Wider than the coarsest modification-time tick of the file systems the
// file may lie on (two seconds on FAT).
constexpr int64_t kUnsureNs = 3'000'000'000;

}  // namespace

FileWatch::FileWatch(std::string path, NowNs now) : path_(std::move(path)), now_(std::move(now)) {}

int64_t FileWatch::SystemNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool FileWatch::Changed() {
  const std::optional<platform::FileStamp> stamp = platform::StampOf(path_);
  if (seen_ && !unsure_ && stamp == stamp_) return false;
  seen_ = true;
  stamp_ = stamp;
  const int64_t age = stamp ? now_() - stamp->modifiedNs : kUnsureNs;
  unsure_ = age < kUnsureNs && age > -kUnsureNs;
  return true;
}

}  // namespace kelunord::simulator
