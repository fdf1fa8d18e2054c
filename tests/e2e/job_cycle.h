#pragma once
// A running monitor's job cycles, seen from outside. Every cycle begins by
// making sure the lock file it holds is still the one in its watch directory,
// and takes a new one when that is gone: a lock file removed and there again
// marks a cycle that began after the removal.
#include <chrono>
#include <filesystem>

#include "monitor_process.h"
#include "platform/dir_lock.h"

namespace kelunord::testing {

// True once a cycle that began after the call has ended: its lock file made
// again, then once more by the next cycle. False when no cycle begins in time
// (the monitor stuck inside one, or ended).
inline bool WaitForWholeCycle(const std::filesystem::path& watchDir,
                              std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const std::filesystem::path lock = watchDir / platform::kMonitorLockFile;
  for (int begun = 0; begun < 2; ++begun) {
    std::filesystem::remove(lock);
    if (!WaitForFile(lock, timeout)) return false;
  }
  return true;
}

}  // namespace kelunord::testing
