#pragma once
// Learning at once that a client put a command file into the watch directory,
// so a job cycle can run without waiting for the next tick of the timer.
#include <cstdint>
#include <memory>
#include <string>

namespace kelunord::platform {
class DirectoryWatch;
}

namespace kelunord::bridge {

class CommandFileWake {
 public:
  CommandFileWake();  // throws std::system_error when the system gives no watch
  ~CommandFileWake();
  CommandFileWake(const CommandFileWake&) = delete;
  CommandFileWake& operator=(const CommandFileWake&) = delete;

  // Watches the watch directory (the Path setting as stored), following a
  // changed Path or a directory that went away and came back. True when a new
  // watch began: what appeared before it went unseen, so a cycle should look.
  bool Follow(const std::string& watchDir);
  bool Watching() const;

  // A descriptor (POSIX) or event handle (Windows) that turns ready while
  // changes wait to be taken.
  intptr_t WaitHandle() const;

  // Takes the waiting changes without blocking; true when a command file
  // appeared or anything may have (lost events, a directory back in place).
  bool Take(const std::string& watchDir);

 private:
  std::unique_ptr<platform::DirectoryWatch> watch_;
};

}  // namespace kelunord::bridge
