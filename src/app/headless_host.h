#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/options.h"
#include "bridge/run_control.h"

namespace kelunord::bridge {
class CommandFileWake;
}
namespace kelunord::http {
class RequestQueue;
}

namespace kelunord::app {

// Serves the watch directory with no window until a stop request (SIGINT or
// SIGTERM; on Windows Ctrl-C, Ctrl-Break, the console's close or WM_QUIT).
// Returns the process exit status.
int RunHeadless(const Options& options);

// TimerSearchFile of the headless host: a tick is due one interval after the
// timer was last enabled.
class HeadlessTimer : public bridge::PollTimer {
 public:
  explicit HeadlessTimer(std::chrono::milliseconds interval = std::chrono::milliseconds(bridge::kPollIntervalMs))
      : interval_(interval) {}
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }
  // Milliseconds until the next tick; -1 when disabled.
  int MillisecondsToTick() const;

 private:
  std::chrono::milliseconds interval_;
  bool enabled_ = false;
  std::chrono::steady_clock::time_point due_{};
};

// The headless host's loop: a job cycle at every tick of the timer and, with
// the wake on, as soon as a command file appears in the watch directory.
// Everything runs on the calling thread, so cycles never overlap, and a wake
// runs the same job cycle as a tick (timer off, files, timer on again).
class ServeLoop {
 public:
  // watchDir is the Path setting as stored; it is read again at every tick,
  // so a changed Path moves the wake along.
  ServeLoop(bridge::RunControl& control, HeadlessTimer& timer, const std::string& watchDir, bool wake);
  ~ServeLoop();

  enum class Outcome { Cycle, Stop, TimedOut };
  // Waits for a tick, a wake or a ready stopHandle (-1: none; see
  // platform::WaitForAny), at most maxWaitMs (-1: no limit), and runs the job
  // cycle for a tick or a wake.
  Outcome RunOnce(intptr_t stopHandle, int maxWaitMs);
  // The wake is on and watching the directory.
  bool Watching() const;
  // HTTP requests waiting in the queue run between job cycles, one at a
  // time, while the bridge runs.
  void ServeHttp(http::RequestQueue* queue) { http_ = queue; }

 private:
  bool EnsureWatch();

  bridge::RunControl& control_;
  HeadlessTimer& timer_;
  const std::string& watchDir_;
  std::unique_ptr<bridge::CommandFileWake> wake_;
  http::RequestQueue* http_ = nullptr;
};

}  // namespace kelunord::app
