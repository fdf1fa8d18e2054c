#include "platform/append_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace kelunord::platform {
namespace {

[[noreturn]] void Fail(const char* what, int error) { throw std::system_error(error, std::generic_category(), what); }

}  // namespace

AppendLog::AppendLog(const std::filesystem::path& path, uint64_t size) : size_(size), end_(size) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) Fail("open", errno);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("ftruncate", error);
  }
  handle_ = fd;
  // The zeros and the file's new length on the disk now, not with a record.
  if (Reserve(size_) && ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("fsync", error);
  }
}

AppendLog::~AppendLog() { ::close(static_cast<int>(handle_)); }

bool AppendLog::Reserve(uint64_t end) {
  const int fd = static_cast<int>(handle_);
  const uint64_t target = (end / kAppendLogRoom + 1) * kAppendLogRoom;
  // Allocated first, so that a disk without room fails at once; then written,
  // so that a later write there changes no extent of the file.
  bool ok = ::posix_fallocate(fd, static_cast<off_t>(end_), static_cast<off_t>(target - end_)) == 0;
  static const std::string kZeros(64 * 1024, '\0');
  for (uint64_t at = end_; ok && at < target;) {
    const ssize_t n = ::pwrite(fd, kZeros.data(), std::min<uint64_t>(kZeros.size(), target - at), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += static_cast<uint64_t>(n);
  }
  if (!ok) {
    // What was allocated goes back; records are appended to a growing file
    // for a while, and the zeros are tried again later.
    [[maybe_unused]] int cut = ::ftruncate(fd, static_cast<off_t>(end_));
    retryAt_ = size_ + kAppendLogRoom;
    return false;
  }
  end_ = target;
  return true;
}

uint64_t AppendLog::Append(const std::string& bytes) {
  const int fd = static_cast<int>(handle_);
  if (size_ + bytes.size() > end_ && size_ >= retryAt_) Reserve(size_ + bytes.size());
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      // A part of a record must not run into the next one.
      [[maybe_unused]] int cut = ::ftruncate(fd, static_cast<off_t>(size_));
      end_ = size_;
      Fail("write", error);
    }
    done += static_cast<size_t>(n);
  }
  const uint64_t offset = size_;
  size_ += bytes.size();
  end_ = std::max(end_, size_);
  return offset;
}

void AppendLog::Flush() {
  if (::fdatasync(static_cast<int>(handle_)) != 0) Fail("fdatasync", errno);
}

std::string AppendLog::ReadAt(uint64_t offset, size_t length) const {
  std::string bytes(length, '\0');
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(static_cast<int>(handle_), bytes.data() + done, length - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace kelunord::platform
