#include "platform/dir_names.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kelunord::platform {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Where the names change behind this machine's back (another machine writes
// to the share), inotify hears nothing of it; there a reading of the names is
// reused while the directory's times stay put, for this long at most.
constexpr auto kForeignReuse = std::chrono::seconds(1);
constexpr size_t kMaxDirs = 16;

bool ChangedElsewhere(long type) {
  switch (static_cast<uint32_t>(type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x65735546u:  // FUSE
    case 0x00C36400u:  // Ceph
    case 0x01021997u:  // 9P
    case 0x5346414Fu:  // AFS
    case 0x73757245u:  // Coda
    case 0x01161970u:  // GFS2
    case 0x7461636Fu:  // OCFS2
      return true;
    default:
      return false;
  }
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A directory's names by their lower-cased form.
class Names {
 public:
  void Add(const std::string& n) {
    auto& v = byLower_[LowerAscii(n)];
    if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
  }
  void Remove(const std::string& n) {
    auto it = byLower_.find(LowerAscii(n));
    if (it == byLower_.end()) return;
    std::erase(it->second, n);
    if (it->second.empty()) byLower_.erase(it);
  }
  std::optional<std::string> Find(const std::string& name) const {
    auto it = byLower_.find(LowerAscii(name));
    if (it == byLower_.end()) return std::nullopt;
    return it->second.front();
  }

 private:
  std::unordered_map<std::string, std::vector<std::string>> byLower_;
};

bool ReadNames(const fs::path& dir, Names& names) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.Add(e->d_name);
  }
  const bool ok = errno == 0;
  ::closedir(d);
  return ok;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

struct CachedDir {
  int wd = -1;         // kept current by inotify events while >= 0
  bool stale = false;  // events were lost, or the directory went away: read again
  // Without a watch: the times at the reading, and when it was.
  timespec mtime{}, ctime{};
  Clock::time_point readAt{};
  Names names;
};

// The names of the directories looked in, each read once and then kept
// current by the events of one inotify instance. Events are queued within the
// call that changes the directory, so whatever changed before a lookup began
// is applied before it answers.
class NameCache {
 public:
  NameCache() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~NameCache() {
    if (fd_ >= 0) ::close(fd_);
  }

  std::optional<std::string> Find(const fs::path& dir, const std::string& name) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    std::lock_guard lock(mutex_);
    Drain();
    const Key key{st.st_dev, st.st_ino};
    auto it = dirs_.find(key);
    if (it != dirs_.end() && !Current(it->second, st)) {
      Forget(it);
      it = dirs_.end();
    }
    if (it == dirs_.end()) {
      it = Load(dir, key, st);
      if (it == dirs_.end()) return std::nullopt;
    }
    return it->second.names.Find(name);
  }

 private:
  using Key = std::pair<dev_t, ino_t>;

  bool Current(const CachedDir& c, const struct stat& st) const {
    if (c.stale) return false;
    if (c.wd >= 0) return true;
    return SameTime(c.mtime, st.st_mtim) && SameTime(c.ctime, st.st_ctim) && Clock::now() - c.readAt < kForeignReuse;
  }

  std::map<Key, CachedDir>::iterator Load(const fs::path& dir, const Key& key, const struct stat& st) {
    if (dirs_.size() >= kMaxDirs) {
      while (!dirs_.empty()) Forget(dirs_.begin());
    }
    CachedDir c;
    struct statfs sf {};
    const bool local = ::statfs(dir.c_str(), &sf) == 0 && !ChangedElsewhere(sf.f_type);
    // Watch first, then read: no change can fall between the two.
    if (local && fd_ >= 0) {
      c.wd = ::inotify_add_watch(fd_, dir.c_str(),
                                 IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR);
    }
    c.mtime = st.st_mtim;
    c.ctime = st.st_ctim;
    c.readAt = Clock::now();
    if (!ReadNames(dir, c.names)) {
      if (c.wd >= 0) ::inotify_rm_watch(fd_, c.wd);
      return dirs_.end();
    }
    if (c.wd < 0 && local) c.readAt = Clock::time_point{};  // no watch to be had: nothing to reuse
    if (c.wd >= 0) byWatch_[c.wd] = key;
    auto it = dirs_.insert_or_assign(key, std::move(c)).first;
    Drain();  // changes made while the names were read
    return it;
  }

  void Forget(std::map<Key, CachedDir>::iterator it) {
    if (it->second.wd >= 0) {
      ::inotify_rm_watch(fd_, it->second.wd);  // its leftover events find no directory and are skipped
      byWatch_.erase(it->second.wd);
    }
    dirs_.erase(it);
  }

  void Drain() {
    if (fd_ < 0) return;
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        p += sizeof(inotify_event) + e->len;
        if (e->mask & IN_Q_OVERFLOW) {
          for (auto& [key, dir] : dirs_) dir.stale = true;
          continue;
        }
        auto w = byWatch_.find(e->wd);
        if (w == byWatch_.end()) continue;
        CachedDir& dir = dirs_.at(w->second);
        if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
          dir.stale = true;
        } else if (e->len == 0) {
          continue;
        } else if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
          dir.names.Add(e->name);
        } else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
          dir.names.Remove(e->name);
        }
      }
    }
  }

  std::mutex mutex_;
  int fd_;  // -1: the system gives no inotify instance; every lookup reads the directory
  std::map<Key, CachedDir> dirs_;
  std::unordered_map<int, Key> byWatch_;
};

}  // namespace

std::optional<std::string> FindEntryCaseless(const fs::path& dir, const std::string& name) {
  static NameCache cache;
  return cache.Find(dir, name);
}

}  // namespace kelunord::platform
