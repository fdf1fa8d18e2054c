/*
 * Replaces a file so that a crash leaves either the old or the new content under its name.
 * WriteFileDurably has the bytes written and fsynced to a temporary beside the target, renames it
 * into place, then fsyncs the directory so that the rename itself reaches the disk. Failures are
 * thrown as std::system_error naming the step.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kelunord::platform {
namespace {

[[noreturn]] void Fail(const char* what, int error) {
  throw std::system_error(error, std::generic_category(), what);
}

void SyncDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("open directory", errno);
  const int rc = ::fsync(fd);
  // Taken before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (rc != 0) Fail("fsync directory", error);
}

// Writes and flushes the temporary; the step that failed, or null.
const char* WriteTemporary(const std::filesystem::path& tmp, const std::string& bytes, int& error) {
  // A temporary left by an interrupted run is truncated and reused.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = errno;
    return "open";
  }
  const char* failed = nullptr;
  size_t done = 0;
  while (!failed && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      failed = "write";
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (!failed && ::fsync(fd) != 0) {
    error = errno;
    failed = "fsync";
  }
  // An error reported only at close still counts, but never hides an earlier one.
  if (::close(fd) != 0 && !failed) {
    error = errno;
    failed = "close";
  }
  return failed;
}

}  // namespace

void WriteFileDurably(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path tmp = path.string() + ".tmp";
  int error = 0;
  const char* failed = WriteTemporary(tmp, bytes, error);
  if (!failed && ::rename(tmp.c_str(), path.c_str()) != 0) {
    error = errno;
    failed = "rename";
  }
  if (failed) {
    ::unlink(tmp.c_str());
    Fail(failed, error);
  }
  // If this throws, the new content already stands under the name.
  SyncDirectory(path.parent_path());
}

}  // namespace kelunord::platform
