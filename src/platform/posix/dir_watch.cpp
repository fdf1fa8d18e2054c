#include "platform/dir_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelunord::platform {
namespace fs = std::filesystem;

struct DirectoryWatch::Impl {
  int fd = -1;
  int wd = -1;  // -1: nothing watched
  fs::path dir;
  dev_t device = 0;
  ino_t inode = 0;

  void Disarm() {
    if (wd >= 0) ::inotify_rm_watch(fd, wd);  // events of the old watch still queued are skipped by wd
    wd = -1;
  }
};

DirectoryWatch::DirectoryWatch() : impl_(std::make_unique<Impl>()) {
  impl_->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl_->fd < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
}

DirectoryWatch::~DirectoryWatch() { ::close(impl_->fd); }

bool DirectoryWatch::Armed() const { return impl_->wd >= 0; }

intptr_t DirectoryWatch::WaitHandle() const { return impl_->fd; }

bool DirectoryWatch::WaitFor(int timeoutMs) {
  pollfd p{impl_->fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN);
}

DirectoryWatch::Arm DirectoryWatch::Watch(const fs::path& dir) {
  Impl& w = *impl_;
  struct stat before {};
  const bool present = ::stat(dir.c_str(), &before) == 0 && S_ISDIR(before.st_mode);
  if (present && w.wd >= 0 && w.dir == dir && w.device == before.st_dev && w.inode == before.st_ino)
    return Arm::Unchanged;
  w.Disarm();
  if (!present) return Arm::Failed;
  const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  int wd = ::inotify_add_watch(w.fd, dir.c_str(), mask);
  if (wd < 0) return Arm::Failed;
  // The path must still name the directory that was stat'ed, or the watch
  // may sit on one that was just replaced.
  struct stat after {};
  if (::stat(dir.c_str(), &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino) {
    ::inotify_rm_watch(w.fd, wd);
    return Arm::Failed;
  }
  w.wd = wd;
  w.dir = dir;
  w.device = before.st_dev;
  w.inode = before.st_ino;
  return Arm::Armed;
}

DirectoryWatch::Changes DirectoryWatch::Take() {
  Impl& w = *impl_;
  Changes changes;
  alignas(inotify_event) char buf[16 * 1024];
  for (;;) {
    ssize_t n = ::read(w.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EAGAIN: nothing more waits
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      if (e->mask & IN_Q_OVERFLOW) {
        changes.overflow = true;
        continue;
      }
      if (e->wd != w.wd || w.wd < 0) continue;
      if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
        changes.lost = true;
        w.Disarm();
        continue;
      }
      if (e->len == 0 || (e->mask & IN_ISDIR)) continue;
      std::string name(e->name);
      if (e->mask & IN_CREATE) {
        // Created as a symbolic link, or as a second name of a file already
        // written: nobody will close it after writing, so it is whole now.
        struct stat st {};
        if (::fstatat(AT_FDCWD, (w.dir / name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISLNK(st.st_mode) && st.st_nlink < 2) continue;
      }
      changes.appeared.push_back(std::move(name));
    }
  }
  return changes;
}

}  // namespace kelunord::platform
