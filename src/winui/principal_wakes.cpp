#include "winui/principal_wakes.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace kelunord::winui {
namespace {

constexpr size_t kFileSlot = 0, kHttpSlot = 1;

}  // namespace

UINT WinPollTimer::Interval() {
  static const UINT interval = [] {
    const char* env = std::getenv("KELUNORD_TEST_POLL_MS");
    const long ms = env ? std::strtol(env, nullptr, 10) : 0;
    return ms > 0 ? static_cast<UINT>(ms) : static_cast<UINT>(bridge::kPollIntervalMs);
  }();
  return interval;
}

void WinPollTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) SetTimer(window_, kId, Interval(), nullptr);
  else KillTimer(window_, kId);
}

// The window's timer stays as the fallback (a file system that sends no
// events, a wake the system refused).
void JobWakes::Start(HWND window, op::MainFlow& flow, bool fileWake) {
  try {
    if (fileWake) {
      fileWake_ = std::make_unique<bridge::CommandFileWake>();
      fileWake_->Follow(flow.Status().Path);
    }
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "kelunord-monitor: no file-system wake (%s); polling only\n", e.what());
    fileWake_.reset();
  }
  const intptr_t http = flow.HttpWaitHandle();
  if (!fileWake_ && http == -1) return;
  try {
    waker_ = std::make_unique<HandleWaker>(window, kMessage);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "kelunord-monitor: no wake (%s); polling only\n", e.what());
    return;
  }
  if (fileWake_) waker_->Watch(kFileSlot, reinterpret_cast<HANDLE>(fileWake_->WaitHandle()));
  if (http != -1) waker_->Watch(kHttpSlot, reinterpret_cast<HANDLE>(http));
}

void JobWakes::JobCycle(op::MainFlow& flow) {
  if (fileWake_) fileWake_->Follow(flow.Status().Path);  // a changed Path, or its directory back
  flow.TimerSearchFileTimer();
  if (waker_) waker_->Rearm(kHttpSlot);  // the cycle served the queue
}

void JobWakes::Woken(size_t slot, op::MainFlow& flow) {
  if (!waker_) return;
  if (slot == kFileSlot && fileWake_) {
    const bool appeared = fileWake_->Take(flow.Status().Path);
    waker_->Rearm(kFileSlot);
    // Stopped, or inside a cycle (a message box's loop): the next tick looks.
    if (appeared && flow.Running()) JobCycle(flow);
  } else if (slot == kHttpSlot) {
    // Not now: the next cycle serves the queue, and rearms.
    if (flow.HttpRequestWaiting()) waker_->Rearm(kHttpSlot);
  }
}

void JobWakes::Stop() {
  if (waker_) waker_->Stop();
}

}  // namespace kelunord::winui
