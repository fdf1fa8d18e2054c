#include "winui/tray_icon.h"

#include "winui/ansi_text.h"

namespace kelunord::winui {

TTrayIcon::TTrayIcon(HWND window, HMENU popupMenu, HICON iconStopped, HICON iconRunning)
    : popupMenu_(popupMenu), iconStopped_(iconStopped), iconRunning_(iconRunning) {
  data_.hWnd = window;
  data_.uID = kTrayId;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = kTrayCallback;
}

// The record's first layout, what every version of the shell reads; the same
// record serves every call, so one window and one id address the icon.
void TTrayIcon::Apply(const op::TrayLook& look) {
  data_.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data_.hIcon = look.look == op::RunLook::Running ? iconRunning_ : iconStopped_;
  lstrcpynA(data_.szTip, Ansi(look.tip).c_str(), sizeof data_.szTip);
}

bool TTrayIcon::Add(const op::TrayLook& look) {
  Apply(look);
  added_ = true;
  return Shell_NotifyIconA(NIM_ADD, &data_) != FALSE;
}

void TTrayIcon::Modify(const op::TrayLook& look) {
  Apply(look);
  Shell_NotifyIconA(NIM_MODIFY, &data_);
}

void TTrayIcon::Remove() {
  if (!added_) return;
  added_ = false;
  Shell_NotifyIconA(NIM_DELETE, &data_);
}

void TTrayIcon::OpenMenu() {
  // The menu needs its thread in the foreground. While a dialog or message box
  // runs over the window (disabled then), that one is made the foreground
  // window: a disabled window made it would keep the activation after the
  // menu, and Enter and Space would reach no control.
  HWND front = data_.hWnd;
  if (!IsWindowEnabled(front))
    if (HWND popup = GetLastActivePopup(front); popup && IsWindowVisible(popup)) front = popup;
  SetForegroundWindow(front);
  POINT at{};
  GetCursorPos(&at);
  // The notification area lies at a screen edge: the menu opens towards the
  // middle of the screen, whole, from the pointer.
  HMONITOR monitor = MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(monitor, &info);
  const RECT& area = info.rcWork;
  UINT flags = TPM_RIGHTBUTTON;
  if (at.x > (area.left + area.right) / 2) flags |= TPM_RIGHTALIGN;
  if (at.y > (area.top + area.bottom) / 2) flags |= TPM_BOTTOMALIGN;
  // The icon's tip would come up over the open menu: it has none meanwhile.
  NOTIFYICONDATAA quiet = data_;
  quiet.uFlags = NIF_TIP;
  quiet.szTip[0] = '\0';
  if (added_) Shell_NotifyIconA(NIM_MODIFY, &quiet);
  TrackPopupMenu(popupMenu_, flags, at.x, at.y, 0, data_.hWnd, nullptr);
  PostMessageA(data_.hWnd, WM_NULL, 0, 0);  // the menu closes when the pointer leaves it
  if (added_) {
    quiet.uFlags = NIF_TIP;
    lstrcpynA(quiet.szTip, data_.szTip, sizeof quiet.szTip);
    Shell_NotifyIconA(NIM_MODIFY, &quiet);
  }
}

}  // namespace kelunord::winui
