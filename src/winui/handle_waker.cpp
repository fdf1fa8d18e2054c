/*
 * Waits on up to kSlots handles in a thread and posts a window message for the one that turns
 * ready. Watch, Rearm and Stop change the state under the mutex, then signal changed_ so that Run
 * rebuilds its wait list. A slot goes from armed to resting at each post, until Rearm.
 */
#include "winui/handle_waker.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace kelunord::winui {

HandleWaker::HandleWaker(HWND window, UINT message) : window_(window), message_(message) {
  changed_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!changed_) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
  // Started last, as Run waits on changed_ at once.
  thread_ = std::thread([this] { Run(); });
}

HandleWaker::~HandleWaker() {
  Stop();
  CloseHandle(changed_);
}

void HandleWaker::Watch(size_t slot, HANDLE handle) {
  {
    std::lock_guard lock(mutex_);
    handles_[slot] = handle;
    armed_[slot] = handle != nullptr;
  }
  SetEvent(changed_);
}

void HandleWaker::Rearm(size_t slot) {
  {
    std::lock_guard lock(mutex_);
    if (armed_[slot] || !handles_[slot]) return;
    armed_[slot] = true;
  }
  SetEvent(changed_);
}

void HandleWaker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  SetEvent(changed_);
  if (thread_.joinable()) thread_.join();
}

void HandleWaker::Run() {
  for (;;) {
    // Index 0 is changed_ in both lists, so positions match: with slot 1 alone armed, index 1
    // yields slots[1] = 1.
    std::vector<HANDLE> waits{changed_};
    std::vector<size_t> slots{kSlots};
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (size_t i = 0; i < kSlots; ++i)
        if (armed_[i]) {
          waits.push_back(handles_[i]);
          slots.push_back(i);
        }
    }
    const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
    if (r == WAIT_FAILED) {  // the window's timer still serves, at its pace
      std::fprintf(stderr, "kelunord-monitor: no wake (WaitForMultipleObjects: %lu); polling only\n", GetLastError());
      return;
    }
    const DWORD at = r - WAIT_OBJECT_0;
    if (at == 0 || at >= waits.size()) continue;
    const size_t slot = slots[at];
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      // Disarmed before the post; the other way round, a quick Rearm could be overwritten and the
      // slot would stay silent.
      armed_[slot] = false;
    }
    PostMessageA(window_, message_, slot, 0);
  }
}

}  // namespace kelunord::winui
