#include "platform/reserved_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/case_insensitive.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace kelunord::platform {
namespace fs = std::filesystem;

namespace {

// The temporary names of WriteFileReplacing and ReservedFile: ".kelunord-"
// and mkstemp's six letters or digits. kelunord-send's ".kelunord-send-..."
// files belong to a client and never match.
constexpr std::string_view kTempPrefix = ".kelunord-";

bool IsOwnTemporary(std::string_view name) {
  if (name.size() != kTempPrefix.size() + 6 || name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
  for (char c : name.substr(kTempPrefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string ErrnoText(const std::string& what, const std::string& p, int code) {
  return what + " " + p + ": " + std::strerror(code);
}

}  // namespace

ReservedFile::ReservedFile(const std::string& path, size_t room) : path_(path), handle_(-1) {
  fs::path target = ToHostPath(path);
  temp_ = (target.parent_path() / ".kelunord-XXXXXX").string();
  int fd = ::mkstemp(temp_.data());
  if (fd < 0) throw FileOpenError(ErrnoText("cannot create a file beside", target.string(), errno));
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // The room is written, not allocated with fallocate: a write takes its
  // space at once (ext4, XFS and btrfs reserve it for the delayed
  // allocation, tmpfs takes the pages; ENOSPC here, not later), and the
  // answer written over it needs no more. Unlike fallocate, it puts no block
  // on the disk for a reply that a client reads and removes within
  // milliseconds: allocating and freeing one per request (a discard on
  // every removal where the disk is mounted with discard) cost more than
  // the rest of the job cycle.
  const std::string blank(room, ' ');
  size_t done = 0;
  while (done < room) {
    ssize_t n = ::pwrite(fd, blank.data() + done, room - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(temp_.c_str());
      if (err == ENOSPC) throw DiskFullError(ErrnoText("no room for", target.string(), err));
      throw FileIoError(ErrnoText("no room for", target.string(), err));
    }
    done += static_cast<size_t>(n);
  }
  handle_ = fd;
}

ReservedFile::~ReservedFile() {
  if (handle_ < 0) return;
  ::close(static_cast<int>(handle_));
  ::unlink(temp_.c_str());
}

void ReservedFile::Publish(const std::string& bytes) {
  if (handle_ < 0) throw FileIoError("reply room already used: " + path_);
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  auto fail = [&](const char* what) {
    int saved = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    throw FileIoError(ErrnoText(what, path_, saved));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot write");
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) fail("cannot write");
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(temp_.c_str());
    throw FileIoError(ErrnoText("cannot write", path_, saved));
  }
  // Resolved now: an entry of the name in another case is replaced, not doubled.
  fs::path target = ResolveCaseless(ToHostPath(path_));
  if (::rename(temp_.c_str(), target.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp_.c_str());
    throw FileIoError(ErrnoText("cannot replace", target.string(), saved));
  }
}

int RemoveStaleTemporaries(const std::string& dir) {
  const fs::path host = ToHostPath(dir);
  DIR* d = ::opendir(host.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!IsOwnTemporary(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        ::unlinkat(::dirfd(d), e->d_name, 0) == 0)
      ++removed;
  }
  ::closedir(d);
  return removed;
}

}  // namespace kelunord::platform
