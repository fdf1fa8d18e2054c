/*
 * Reads a whole file into memory, provided it is an ordinary file with a single name, owned by the
 * effective user, closed to writing by group and others, and within the caller's limit. The path
 * is looked at before opening, then the open descriptor is examined again; the exception type
 * tells the kind of refusal.
 */
#include "platform/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace kelunord::platform {

std::string ReadOwnFile(const std::string& path, size_t limit) {
  const std::string p = ToHostPath(path).string();
  struct stat st {};
  // A device is never opened: opening one may act on it.
  if (::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw FileNotRegular("not an ordinary file: " + p);
  // O_NOFOLLOW turns a link in the last path component into ELOOP, and O_NONBLOCK keeps a FIFO
  // from blocking the open.
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ELOOP) throw FileNotRegular("a symlink: " + p);
    throw FileOpenError("cannot open " + p + ": " + std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Judged on what was opened, so nothing swapped in after the look counts.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw FileNotRegular("not an ordinary file: " + p);
  if (st.st_uid != ::geteuid()) throw NotOwnFile("owned by another user: " + p);
  if (st.st_nlink != 1) throw NotOwnFile("a file with several names: " + p);
  if (st.st_mode & (S_IWGRP | S_IWOTH)) throw NotOwnFile("writable by others: " + p);
  if (static_cast<uint64_t>(st.st_size) > limit)
    throw FileTooLarge("larger than " + std::to_string(limit) + " bytes: " + p, static_cast<uint64_t>(st.st_size));
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileIoError("cannot read " + p + ": " + std::strerror(errno));
    if (n == 0) break;
    // Counted again because the file can grow after fstat; exactly limit bytes still pass.
    if (data.size() + static_cast<size_t>(n) > limit)
      throw FileTooLarge("larger than " + std::to_string(limit) + " bytes: " + p, data.size() + n);
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

}  // namespace kelunord::platform
