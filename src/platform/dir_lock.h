#pragma once
// One monitor per watch directory: an exclusive lock on a lock file in the
// directory, held while the monitor serves it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace kelunord::platform {

inline constexpr const char* kMonitorLockFile = "KelunordMonitor.lock";
// Windows: the directories that got a lock file, beside the activity log, for
// the uninstaller's clean-up.
inline constexpr const char* kServedDirectoriesFile = "KelunordMonitor.dirs";

// Another process holds the directory's lock.
struct DirectoryLocked : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DirectoryLock {
 public:
  // Takes the lock of dir at once, without waiting. Throws DirectoryLocked
  // while another holder has it; throws FileOpenError (platform/files.h)
  // when the lock file cannot be opened (no directory, a symlink in its place).
  explicit DirectoryLock(const std::string& dir);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  const std::string& Dir() const { return dir_; }
  // False when the lock file held is no longer the one in the directory
  // (the directory was removed and made anew, or the file replaced).
  bool StillInPlace() const;

 private:
  std::string dir_;
  intptr_t handle_;
};

// Whether a process holds the lock of the directory (a host path) now: a try
// for a share of it, let go at once. While the lock is held the try changes
// nothing; only once it is free could a monitor that starts in that moment
// find it taken. Nullopt when there is no lock file to look at.
std::optional<bool> DirectoryLockHeld(const std::filesystem::path& hostDir);

}  // namespace kelunord::platform
