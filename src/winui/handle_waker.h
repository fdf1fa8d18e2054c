#pragma once
// Wakes the window's message loop when a handle turns ready (the directory
// watch's event, the HTTP queue's event): a thread of its own waits on them
// and posts a message to the window, which every message loop of the thread
// dispatches, a modal dialog's or a message box's included.
#include <windows.h>

#include <array>
#include <mutex>
#include <thread>

namespace kelunord::winui {

class HandleWaker {
 public:
  static constexpr size_t kSlots = 2;

  // Posts `message` with the slot in wParam to `window`.
  HandleWaker(HWND window, UINT message);  // throws std::system_error
  ~HandleWaker();
  HandleWaker(const HandleWaker&) = delete;
  HandleWaker& operator=(const HandleWaker&) = delete;

  // The slot's handle, armed; it must stay open until Stop. Set before the
  // first wait of the slot, and not changed afterwards.
  void Watch(size_t slot, HANDLE handle);
  // A ready handle posts once, then rests until its message was handled:
  // it stays ready while work waits, and would flood the queue.
  void Rearm(size_t slot);
  // Ends the thread; the handles may be closed afterwards.
  void Stop();

 private:
  void Run();

  HWND window_;
  UINT message_;
  HANDLE changed_;  // auto-reset: the slots changed, or Stop
  std::mutex mutex_;
  std::array<HANDLE, kSlots> handles_{};
  std::array<bool, kSlots> armed_{};
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kelunord::winui
