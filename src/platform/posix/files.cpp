#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "platform/case_insensitive.h"
#include "platform/paths.h"
#include "platform/posix/unique_fd.h"

namespace kelunord::platform {
namespace fs = std::filesystem;

namespace {

using posix::Fd;

// Uses errno as it stands, so a caller that cleans up first must put errno back.
std::string ErrnoText(const std::string& what, const fs::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

// Reads to the end, refusing more than limit bytes (the file may grow while read).
std::string ReadAll(int fd, const fs::path& p, size_t limit) {
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileIoError(ErrnoText("cannot read", p));
    }
    if (n == 0) break;
    // Checked before appending: with limit 10, 8 bytes held and 4 just read, 12 is refused and
    // reported as the size.
    if (data.size() + static_cast<size_t>(n) > limit)
      throw FileTooLarge("larger than " + std::to_string(limit) + " bytes: " + p.string(), data.size() + n);
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

// Opens an ordinary file for reading without following a symlink and without
// waiting: a FIFO would block open() for good, a device may act on being opened.
int OpenRegular(const fs::path& p, size_t limit) {
  struct stat st {};
  // A failed lstat is passed over here; the open below then reports the reason.
  if (::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw FileNotRegular("not an ordinary file: " + p.string());
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ELOOP) throw FileNotRegular("a symlink: " + p.string());
    throw FileOpenError(ErrnoText("cannot open", p));
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileNotRegular("not an ordinary file: " + p.string());  // swapped in after the check
  }
  // Spares reading a file already too large; ReadAll checks again, since it may still grow.
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    throw FileTooLarge("larger than " + std::to_string(limit) + " bytes: " + p.string(),
                       static_cast<uint64_t>(st.st_size));
  }
  return fd;
}

// A lease whose break nobody listens to must not kill the process (SIGIO's default).
void IgnoreLeaseBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    // A SIGIO handler installed earlier is left alone.
    if (sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGIO, SIG_IGN);
  });
}

}  // namespace

bool FileExists(const std::string& path) {
  std::error_code ec;
  fs::path p = ResolveCaseless(ToHostPath(path));
  // symlink_status does not follow links, so a symlink counts as no file, even one to an ordinary
  // file.
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

std::optional<FileStamp> StampOf(const std::string& path) {
  fs::path p = ResolveCaseless(ToHostPath(path));
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The device number goes into the upper bits so that equal inode numbers on two file systems
  // give different values. The time is in nanoseconds: 5 s and 7 ns become 5000000007.
  return FileStamp{static_cast<uint64_t>(st.st_ino) ^ (static_cast<uint64_t>(st.st_dev) << 40),
                   static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int64_t ModificationTickNs(const std::string& path) {
  constexpr long kMsdosMagic = 0x4d44, kExfatMagic = 0x2011BAB0;
  struct statfs sf {};
  const fs::path dir = ToHostPath(path).parent_path();
  if (::statfs(dir.c_str(), &sf) == 0 && (sf.f_type == kMsdosMagic || sf.f_type == kExfatMagic))
    return 2'000'000'000;
  // The kernel stamps files from its coarse clock: a tick of 1 to 10 ms.
  return 20'000'000;
}

bool DeleteFileAt(const std::string& path) {
  fs::path p = ResolveCaseless(ToHostPath(path));
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // No write bit at all is the read-only attribute: deleting fails, also for root.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  // Removes a symlink itself, never its target.
  return ::unlink(p.c_str()) == 0;
}

SharedRead ReadFileShared(const std::string& path, size_t limit) {
  IgnoreLeaseBreakSignal();
  fs::path p = ResolveCaseless(ToHostPath(path));
  Fd f(OpenRegular(p, limit));
  // A read lease is refused (EAGAIN) while any process holds the file open for
  // writing: the Windows open shared for reading only fails in that case too.
  SharedRead result;
  bool leased = false;
  if (::fcntl(f.fd, F_SETLEASE, F_RDLCK) == 0) {
    leased = true;
  } else if (errno == EAGAIN || errno == EBUSY) {
    throw FileOpenError("file still open for writing: " + p.string());
  } else {
    result.writersExcluded = false;  // EACCES, EINVAL: no leases here (other owner, network file system)
  }
  try {
    result.bytes = ReadAll(f.fd, p, limit);
  } catch (...) {
    if (leased) ::fcntl(f.fd, F_SETLEASE, F_UNLCK);
    throw;
  }
  if (leased) {
    // A writer's open starts breaking the lease and waits for its release; from then on F_GETLEASE
    // no longer answers F_RDLCK. It must be asked before the unlock, which would wipe out that
    // evidence.
    int still = ::fcntl(f.fd, F_GETLEASE);
    ::fcntl(f.fd, F_SETLEASE, F_UNLCK);
    if (still != F_RDLCK) throw FileIoError("a writer opened the file while it was read: " + p.string());
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throw FileIoError("cannot examine " + p.string());
  // Taken from the descriptor, so it identifies the file that was read even if the name has been
  // replaced since.
  result.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  // Kept open, without its lease, until the reader lets go of the result.
  const int kept = f.fd;
  // Ownership passes from f to the deleter below; otherwise both would close the same number.
  f.fd = -1;
  // The pointer is null, yet shared_ptr still runs the deleter when its last copy goes. Until then
  // the open descriptor keeps the inode from being reused, so the identity stays unique.
  result.hold = std::shared_ptr<const void>(nullptr, [kept](const void*) { ::close(kept); });
  return result;
}

std::string ReadRegularFile(const std::string& path, size_t limit) {
  fs::path p = ResolveCaseless(ToHostPath(path));
  Fd f(OpenRegular(p, limit));
  return ReadAll(f.fd, p, limit);
}

std::string ReadRegularFileTail(const std::string& path, size_t limit) {
  fs::path p = ResolveCaseless(ToHostPath(path));
  // No limit here, since only the end of a large file is wanted.
  Fd f(OpenRegular(p, std::numeric_limits<size_t>::max()));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throw FileIoError(ErrnoText("cannot examine", p));
  const auto size = static_cast<uint64_t>(st.st_size);
  // With 1000 bytes and a limit of 300, reading starts at 700; a smaller file is read whole.
  if (size > limit && ::lseek(f.fd, static_cast<off_t>(size - limit), SEEK_SET) < 0)
    throw FileIoError(ErrnoText("cannot seek", p));
  // Leaves 1 MiB for growth during the read; beyond that ReadAll throws FileTooLarge.
  std::string data = ReadAll(f.fd, p, limit + (size_t{1} << 20));
  if (data.size() > limit) data.erase(0, data.size() - limit);  // it grew meanwhile
  return data;
}

// Unlike the readers above, follows symlinks and takes whatever kind of file the name leads to.
std::string ReadFileBytes(const std::string& path) {
  fs::path p = ResolveCaseless(ToHostPath(path));
  Fd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) throw FileOpenError(ErrnoText("cannot open", p));
  return ReadAll(f.fd, p, std::string().max_size());
}

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
  fs::path target = ResolveCaseless(ToHostPath(path));
  std::string tmpl = (target.parent_path() / ".kelunord-XXXXXX").string();
  Fd f(::mkstemp(tmpl.data()));
  if (f.fd < 0) throw FileOpenError(ErrnoText("cannot create", target));
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(f.fd, 0666 & ~mask);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::unlink(tmpl.c_str());
      errno = saved;
      if (saved == ENOSPC) throw DiskFullError(ErrnoText("cannot write", target));
      throw FileIoError(ErrnoText("cannot write", target));
    }
    done += static_cast<size_t>(n);
  }
  if (::rename(tmpl.c_str(), target.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmpl.c_str());
    errno = saved;
    throw FileIoError(ErrnoText("cannot replace", target));
  }
}

void AppendToFile(const std::string& path, const std::string& bytes, bool ownerAndGroupOnly) {
  fs::path p = ResolveCaseless(ToHostPath(path));
  Fd f(::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, ownerAndGroupOnly ? 0640 : 0666));
  if (f.fd < 0) throw FileOpenError(ErrnoText("cannot open", p));
  const ssize_t n = ::write(f.fd, bytes.data(), bytes.size());
  if (n != static_cast<ssize_t>(bytes.size())) {
    if (n >= 0 || errno == ENOSPC) throw DiskFullError(ErrnoText("cannot write", p));  // a short write: no room
    throw FileIoError(ErrnoText("cannot write", p));
  }
}

std::string FileModifiedText(const std::string& path) {
  fs::path p = ResolveCaseless(ToHostPath(path));
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return {};
  // Rounds down to an even second: 1001 becomes 1000.
  time_t t = st.st_mtime - (st.st_mtime % 2);  // FAT's two-second precision, as the log always showed
  struct tm tm {};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
  return buf;
}

}  // namespace kelunord::platform
