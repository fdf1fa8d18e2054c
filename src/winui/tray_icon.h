#pragma once
// The notification-area icon of the main window: added in the stopped look
// with the tip "Kelunord MONITOR", switched between the running and stopped
// looks, put up again when the taskbar restarts, removed with the window.
#include <windows.h>

#include <shellapi.h>

namespace kelunord::winui {

inline constexpr UINT kTrayCallback = WM_APP + 100;  // 0x8064
inline constexpr UINT kTrayId = 24112000;

class TTrayIcon {
 public:
  TTrayIcon(HWND window, HICON iconStopped, HICON iconRunning);

  void Add();
  // State 1: running look and tip; any other value: stopped.
  void SetTrayState(int state);
  // The taskbar restarted ("TaskbarCreated"): the icon goes up again as it was.
  void Readd();
  void Remove();

 private:
  NOTIFYICONDATAA data_{};
  HICON iconStopped_;
  HICON iconRunning_;
  bool added_ = false;
};

}  // namespace kelunord::winui
