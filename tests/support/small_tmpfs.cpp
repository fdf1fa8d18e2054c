/*
 * Mounts a tmpfs of limited size over a temporary directory. The constructor stores a failure
 * instead of throwing it, so a test asks Unavailable() before it uses Fill and Free.
 */
#include "small_tmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kelunord::testing {

SmallTmpfs::SmallTmpfs(size_t bytes) {
  if (::geteuid() != 0) {
    unavailable_ = "mounting a tmpfs needs root";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
    unavailable_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  else
    ::chmod(dir_.path().c_str(), 0777);
}

SmallTmpfs::~SmallTmpfs() {
  // A detached unmount works even with files still open, and it runs before dir_ removes the
  // directory underneath.
  if (unavailable_.empty()) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

void SmallTmpfs::Fill() const {
  int fd = ::open((path() / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'x');
  // Whole blocks go first, then single bytes.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {  // the last bytes of a page
  }
  ::close(fd);
}

void SmallTmpfs::Free() const { ::unlink((path() / "filler").c_str()); }

}  // namespace kelunord::testing
