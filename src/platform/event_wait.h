#pragma once
// Waiting between job cycles of a program without a window: for a request to
// stop, for a handle that turns ready, or for a time to pass.
#include <cstdint>
#include <memory>
#include <vector>

namespace kelunord::platform {

// Catches the requests to stop the program from construction on; WaitHandle()
// turns ready once one came.
// POSIX: SIGINT and SIGTERM (blocked, so they arrive only through the handle).
// Windows: the console's Ctrl-C, Ctrl-Break, close, logoff and shutdown
// events, and WM_QUIT posted to the thread that waits (as service wrappers
// send it). One instance per process.
class StopRequests {
 public:
  StopRequests();
  // Destroy after the shutdown duties: a closing console ends the process as
  // soon as its handler returns, and the handler waits for this.
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  intptr_t WaitHandle() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Waits until one of the handles is ready and returns the index of the first
// ready one; -1 when timeoutMs milliseconds passed first (a negative timeout
// waits without limit). Handles are descriptors that turn readable (POSIX) or
// waitable objects (Windows).
int WaitForAny(const std::vector<intptr_t>& handles, int timeoutMs);

}  // namespace kelunord::platform
