#include "platform/advisory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace kelunord::platform {

std::unique_ptr<AdvisoryLock> AdvisoryLock::TryTake(const std::filesystem::path& file) {
  // Read-only is enough for flock, so any user who can read the file can take
  // turns; O_CREAT only when missing (a directory with the sticky bit refuses
  // it on another user's file).
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(file.c_str(), flags);
  if (fd < 0 && errno == ENOENT) fd = ::open(file.c_str(), flags | O_CREAT, 0666);
  if (fd < 0) {
    const bool link = errno == ELOOP;
    throw FileOpenError((link ? "a symbolic link, refused: " : "cannot open ") + file.string() +
                        (link ? "" : std::string(": ") + std::strerror(errno)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileOpenError("not a plain file, refused: " + file.string());
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int saved = errno;
    ::close(fd);
    if (saved == EWOULDBLOCK) return nullptr;
    errno = saved;
    throw FileOpenError("cannot lock " + file.string() + ": " + std::strerror(errno));
  }
  return std::unique_ptr<AdvisoryLock>(new AdvisoryLock(fd));
}

AdvisoryLock::~AdvisoryLock() { ::close(static_cast<int>(handle_)); }  // closing releases the flock

}  // namespace kelunord::platform
