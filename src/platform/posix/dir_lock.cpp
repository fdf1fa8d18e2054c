/*
 * Takes an exclusive flock on a lock file in the directory and keeps it while the DirectoryLock
 * lives; a second taker fails at once instead of waiting. The holder can check that its file still
 * bears the name. DirectoryLockHeld probes from outside and never creates the file.
 */
#include "platform/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"

namespace kelunord::platform {

namespace {

std::string LockPath(const std::string& dir) { return (ToHostPath(dir) / kMonitorLockFile).string(); }

}  // namespace

DirectoryLock::DirectoryLock(const std::string& dir) : dir_(dir), handle_(-1) {
  const std::string path = LockPath(dir);
  // Never through a symlink a client put there, never blocking on a FIFO.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
  // flock needs no write access, so a read-only descriptor can still take the exclusive lock.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | flags);  // another user's lock file
  if (fd < 0) throw FileOpenError("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileOpenError("not an ordinary file: " + path);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int saved = errno;
    ::close(fd);
    if (saved == EWOULDBLOCK) throw DirectoryLocked("another process holds " + path);
    throw FileOpenError("cannot lock " + path + ": " + std::strerror(saved));
  }
  handle_ = fd;
}

DirectoryLock::~DirectoryLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // releases the lock
}

// A deleted and re-created lock file has another inode, which others could lock while this flock
// stays on the old one. lstat makes a symbolic link count as a replacement.
bool DirectoryLock::StillInPlace() const {
  struct stat held {}, now {};
  if (::fstat(static_cast<int>(handle_), &held) != 0) return false;
  if (::lstat(LockPath(dir_).c_str(), &now) != 0) return false;
  return held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

std::optional<bool> DirectoryLockHeld(const std::filesystem::path& hostDir) {
  const std::string path = (hostDir / kMonitorLockFile).string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<bool> held;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A shared request conflicts only with an exclusive lock, so two simultaneous probes both
    // answer false. Other errors leave the result empty.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
      held = false;
    else if (errno == EWOULDBLOCK)
      held = true;
  }
  ::close(fd);  // lets go of the share
  return held;
}

}  // namespace kelunord::platform
