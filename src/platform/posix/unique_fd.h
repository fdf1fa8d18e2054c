#pragma once
// A file descriptor closed when it goes out of scope (POSIX code only).
#include <unistd.h>

namespace kelunord::platform::posix {

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

}  // namespace kelunord::platform::posix
