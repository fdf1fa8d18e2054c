#include "winui/tray_icon.h"

namespace kelunord::winui {
namespace {

// The record's first layout: what every version of the shell reads.
constexpr DWORD kRecordSize = NOTIFYICONDATAA_V1_SIZE;

void SetTip(NOTIFYICONDATAA& data, const char* tip) { lstrcpynA(data.szTip, tip, 64); }

}  // namespace

TTrayIcon::TTrayIcon(HWND window, HICON iconStopped, HICON iconRunning)
    : iconStopped_(iconStopped), iconRunning_(iconRunning) {
  data_.cbSize = kRecordSize;
  data_.hWnd = window;
  data_.uID = kTrayId;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = kTrayCallback;
}

void TTrayIcon::Add() {
  data_.hIcon = iconStopped_;
  SetTip(data_, "Kelunord MONITOR");
  added_ = true;
  Shell_NotifyIconA(NIM_ADD, &data_);
}

void TTrayIcon::SetTrayState(int state) {
  data_.cbSize = kRecordSize;
  data_.hIcon = state == 1 ? iconRunning_ : iconStopped_;
  SetTip(data_, state == 1 ? "Kelunord MONITOR - Running" : "Kelunord MONITOR - Stopped");
  Shell_NotifyIconA(NIM_MODIFY, &data_);
}

void TTrayIcon::Readd() {
  if (added_) Shell_NotifyIconA(NIM_ADD, &data_);
}

void TTrayIcon::Remove() {
  if (!added_) return;
  added_ = false;
  Shell_NotifyIconA(NIM_DELETE, &data_);
}

}  // namespace kelunord::winui
