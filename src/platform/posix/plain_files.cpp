#include "platform/plain_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/case_insensitive.h"
#include "platform/paths.h"

namespace kelunord::platform {
namespace {

void RefuseUnlessPlain(const struct stat& st, const std::string& path) {
  if (S_ISLNK(st.st_mode)) throw NotAPlainFile("a symbolic link, refused: " + path);
  if (!S_ISREG(st.st_mode)) throw NotAPlainFile("not a plain file, refused: " + path);
}

}  // namespace

void AppendToPlainFile(const std::string& path, const std::string& bytes) {
  const std::string p = ResolveCaseless(ToHostPath(path)).string();
  // O_NOFOLLOW: a link is refused by the open itself, so nothing can swap one
  // in between a check and the write; O_NONBLOCK: a FIFO without a reader
  // does not hold the writer.
  int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ELOOP) throw NotAPlainFile("a symbolic link, refused: " + p);
    if (errno == ENXIO) throw NotAPlainFile("not a plain file, refused: " + p);
    throw FileOpenError("cannot open " + p + ": " + std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw FileOpenError("cannot examine " + p + ": " + std::strerror(errno));
  RefuseUnlessPlain(st, p);
  // A second name would let a client aim the append at a file it may not write.
  if (st.st_nlink > 1) throw NotAPlainFile("a file with several names, refused: " + p);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileIoError("cannot write " + p + ": " + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

void ReplacePlainFile(const std::string& path, const std::string& bytes) {
  const std::string p = ResolveCaseless(ToHostPath(path)).string();
  struct stat st {};
  if (::lstat(p.c_str(), &st) == 0) {
    RefuseUnlessPlain(st, p);
  } else if (errno != ENOENT) {
    throw FileOpenError("cannot examine " + p + ": " + std::strerror(errno));
  }
  // Written under a temporary name and renamed over the name: a link swapped
  // in after the check is replaced, not written through. The file is made
  // writable by its writer alone, whatever the umask lets the group do, so
  // nobody else can change the answer before its reader reads it.
  const std::string dir = p.substr(0, p.find_last_of('/') + 1);
  std::string tmp = (dir.empty() ? std::string("./") : dir) + ".kelunord-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw FileOpenError("cannot create a file beside " + p + ": " + std::strerror(errno));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool written = ::fchmod(fd, 0644 & ~mask) == 0;
  for (size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) written = false;
    else done += static_cast<size_t>(n);
  }
  const int saved = errno;
  ::close(fd);
  if (!written || ::rename(tmp.c_str(), p.c_str()) != 0) {
    const int e = written ? errno : saved;
    ::unlink(tmp.c_str());
    throw FileIoError("cannot write " + p + ": " + std::strerror(e));
  }
}

}  // namespace kelunord::platform
