#pragma once
// An advisory lock on a lock file that cooperating processes take in turn
// (flock on POSIX, LockFileEx on Windows). The system drops it when the
// holder ends, also by a crash, so a lock file left in place blocks nobody.
#include <filesystem>
#include <cstdint>
#include <memory>

namespace kelunord::platform {

class AdvisoryLock {
 public:
  // Opens the lock file (creating it when missing) without following a link
  // and without blocking, and tries once to take the exclusive lock: nullptr
  // while another process holds it. Throws FileOpenError (platform/files.h)
  // when the file cannot be opened or is not a plain file.
  static std::unique_ptr<AdvisoryLock> TryTake(const std::filesystem::path& file);
  ~AdvisoryLock();  // releases the lock
  AdvisoryLock(const AdvisoryLock&) = delete;
  AdvisoryLock& operator=(const AdvisoryLock&) = delete;

 private:
  explicit AdvisoryLock(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
};

}  // namespace kelunord::platform
