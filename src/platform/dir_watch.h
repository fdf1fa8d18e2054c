#pragma once
// Learning at once that a file appeared in a directory.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelunord::platform {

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
