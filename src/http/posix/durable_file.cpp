/*
 * Replaces a file so that its name leads to the old content or to the whole new one, not to a
 * part: the bytes go to a temporary file beside it, are flushed, and only then take over the name.
 */
#include "http/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelunord::http {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

void SyncDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("open", dir);
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) Fail("fsync", dir);
}

}  // namespace

void WriteFileDurably(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path tmp = path.string() + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fail("open", tmp);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      Fail("write", tmp);
    }
    // write may accept fewer bytes than asked for; the next round goes on after them.
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    ::close(fd);
    Fail("fsync", tmp);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) Fail("rename", path);
  // The rename changes the directory, which has its own flush. If this throws, the new file is
  // already in place.
  SyncDirectory(path.parent_path());
}

}  // namespace kelunord::http
