#pragma once
// Two ways to learn that a directory's entries changed: events as entries
// appear (DirectoryWatch), and a stamp to compare (ReadDirectoryStamp).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelunord::platform {

// Enough of a directory's state to tell that its list of entries may have
// changed: every creation, removal or rename inside moves its times.
struct DirectoryStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  // The times come from this machine's clock (a local file system), so they
  // can be compared with WallClockNs(). Network file systems stamp with the
  // server's clock.
  bool hostClock = false;
  bool operator==(const DirectoryStamp&) const = default;
};

// nullopt when the directory cannot be examined, or where stamps are not kept.
std::optional<DirectoryStamp> ReadDirectoryStamp(const std::filesystem::path& dir);

// Now, on the clock that local file systems stamp with (nanoseconds since 1970).
int64_t WallClockNs();

// Tells as they happen which entries appeared in one directory. An entry
// "appears" when a writer closes it after writing, when it is renamed or moved
// in, or when it is created as a link to existing data. A file merely created
// does not count: its writer is still filling it.
class DirectoryWatch {
 public:
  DirectoryWatch();  // throws std::system_error when the system gives no watch
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  enum class Arm { Unchanged, Armed, Failed };
  // Watches dir (a host path) instead of what was watched before. Unchanged
  // while that same directory is still watched; Armed when a new watch began
  // (what appeared before it went unseen: look once); Failed when the
  // directory cannot be watched (missing, say): nothing is watched then.
  Arm Watch(const std::filesystem::path& dir);
  bool Armed() const;

  // What to wait on: a descriptor that turns readable while changes wait
  // (POSIX), an event handle (Windows).
  intptr_t WaitHandle() const;
  // Waits at most timeoutMs for changes; true when some wait to be taken.
  bool WaitFor(int timeoutMs);

  struct Changes {
    std::vector<std::string> appeared;  // entry names, as the directory holds them
    bool overflow = false;              // changes were lost: anything may have appeared
    bool lost = false;                  // the directory went away; Watch again
  };
  // Takes the changes that wait, without blocking.
  Changes Take();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelunord::platform
