#include "platform/publish.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/case_insensitive.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/random_name.h"

namespace kelunord::platform {

namespace {

std::string ErrnoText(const std::string& what, const std::filesystem::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

FileIdentity IdentityFrom(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Moves from to target unless target exists; false when it does.
bool MoveNoReplace(const char* from, const char* target) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without renameat2 flags: a second name, then drop the first.
  if (::link(from, target) != 0) return false;
  ::unlink(from);
  return true;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
  return IdentityFrom(st);
}

OwnFile::OwnFile(OwnFile&& other) noexcept : identity_(other.identity_), handle_(other.handle_) { other.handle_ = -1; }

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    identity_ = other.identity_;
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

OwnFile::~OwnFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool PublishFile(const std::filesystem::path& target, const std::string& bytes, OwnFile* published) {
  std::string tmp = (target.parent_path() / ".kelunord-send-XXXXXX").string();
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw FileOpenError(ErrnoText("cannot create", target));
  // Readable by a monitor that runs as another user, as an ordinary new file.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = saved;
      throw FileIoError(ErrnoText("cannot write", target));
    }
    done += static_cast<size_t>(n);
  }
  struct stat st {};
  // The hold is read-only: a writer's descriptor would keep a reader's lease away.
  const int hold = published ? ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (::fstat(fd, &st) != 0 || ::close(fd) != 0 || (published && hold < 0)) {
    int saved = errno;
    if (hold >= 0) ::close(hold);
    ::unlink(tmp.c_str());
    errno = saved;
    throw FileIoError(ErrnoText("cannot write", target));
  }
  errno = 0;
  if (MoveNoReplace(tmp.c_str(), target.c_str())) {
    if (published) {
      OwnFile own;
      own.identity_ = IdentityFrom(st);
      own.handle_ = hold;
      *published = std::move(own);
    }
    return true;
  }
  int saved = errno;
  if (hold >= 0) ::close(hold);
  ::unlink(tmp.c_str());
  if (saved == EEXIST) return false;
  errno = saved;
  throw FileIoError(ErrnoText("cannot publish", target));
}

TakeBack TakeBackFile(const std::filesystem::path& target, const OwnFile& ownFile) {
  const FileIdentity& own = ownFile.Identity();
  auto there = IdentityOf(target);
  if (!there) return TakeBack::Gone;
  if (*there != own) return TakeBack::NotOwn;
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path aside =
      target.parent_path() / (".kelunord-send-back-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  // A plain rename: one step on every file system, and the private name is free.
  if (::rename(target.c_str(), aside.c_str()) != 0) {
    if (errno == ENOENT) return TakeBack::Gone;
    throw FileIoError(ErrnoText("cannot take back", target));
  }
  if (IdentityOf(aside) == own) {
    ::unlink(aside.c_str());
    return TakeBack::Removed;
  }
  // Ours went and another came in the moment between the check and the move:
  // that one goes back where it was.
  if (!MoveNoReplace(aside.c_str(), target.c_str()))
    throw FileIoError(ErrnoText("cannot put back another client's request " + aside.string() + " as", target));
  return TakeBack::NotOwn;
}

bool TakeFileRead(const std::string& path, const SharedRead& read) {
  const std::filesystem::path p = ResolveCaseless(ToHostPath(path));
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // No write bit at all is the read-only attribute: never taken, also by root.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  const std::filesystem::path aside = p.parent_path() / (".kelunord-taken-" + RandomHex(16));
  if (::rename(p.c_str(), aside.c_str()) != 0) return false;
  if (IdentityOf(aside) == read.identity) return ::unlink(aside.c_str()) == 0;
  // Another file came under the name: back it goes, unless yet another is
  // there now (then it stays aside, and its client finds its request gone).
  MoveNoReplace(aside.c_str(), p.c_str());
  return false;
}

}  // namespace kelunord::platform
