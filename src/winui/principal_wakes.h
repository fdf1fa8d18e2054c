#pragma once
// What runs the main window's job cycle: the polling timer, and between its
// ticks the wakes (the watch directory's change notification and the HTTP
// queue's handle), waited on by a thread that posts a message to the window.
#include <windows.h>

#include <memory>

#include "bridge/command_file_wake.h"
#include "bridge/run_control.h"
#include "operator/main_flow.h"
#include "winui/handle_waker.h"

namespace kelunord::winui {

// TimerSearchFile: a window timer of the main window.
class WinPollTimer : public bridge::PollTimer {
 public:
  void Attach(HWND window) { window_ = window; }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }
  static constexpr UINT_PTR kId = 1;
  // The interval: the bridge's, or KELUNORD_TEST_POLL_MS for the tests that
  // prove the wakes with the ticks out of the way.
  static UINT Interval();

 private:
  HWND window_ = nullptr;
  bool enabled_ = false;
};

class JobWakes {
 public:
  // Posted to the window when a waited handle turned ready; wParam: its slot.
  static constexpr UINT kMessage = WM_APP + 2;

  // After the flow's start-up: the wakes it has (a command file's when
  // fileWake, the HTTP queue's when it runs). A wake the system refuses is
  // said on the standard error; the timer's ticks remain.
  void Start(HWND window, op::MainFlow& flow, bool fileWake);
  // A job cycle, from a tick or a wake.
  void JobCycle(op::MainFlow& flow);
  // kMessage: the handle in `slot` turned ready.
  void Woken(size_t slot, op::MainFlow& flow);
  // The waiting thread ends (the window is going).
  void Stop();

 private:
  std::unique_ptr<bridge::CommandFileWake> fileWake_;
  std::unique_ptr<HandleWaker> waker_;  // last: its thread ends before what it waits on goes
};

}  // namespace kelunord::winui
