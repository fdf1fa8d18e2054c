#include "platform/append_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelunord::platform {
namespace {

[[noreturn]] void Fail(const char* what, int error) { throw std::system_error(error, std::generic_category(), what); }

}  // namespace

AppendLog::AppendLog(const std::filesystem::path& path, uint64_t size) : size_(size) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) Fail("open", errno);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("ftruncate", error);
  }
  handle_ = fd;
}

AppendLog::~AppendLog() { ::close(static_cast<int>(handle_)); }

uint64_t AppendLog::Append(const std::string& bytes) {
  const int fd = static_cast<int>(handle_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      // A part of a record must not run into the next one.
      [[maybe_unused]] int cut = ::ftruncate(fd, static_cast<off_t>(size_));
      Fail("write", error);
    }
    done += static_cast<size_t>(n);
  }
  const uint64_t offset = size_;
  size_ += bytes.size();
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
