#pragma once
// The notification-area icon of the main window (Shell_NotifyIconA), the tray
// view of the main flow: added, switched between its stopped and running
// looks, put up again when the taskbar restarts, removed with the window; its
// pop-up menu at the cursor.
#include <windows.h>

#include <shellapi.h>

#include "operator/main_view.h"

namespace kelunord::winui {

inline constexpr UINT kTrayCallback = WM_APP + 100;  // 0x8064
inline constexpr UINT kTrayId = 24112000;

class TTrayIcon : public op::TrayView {
 public:
  // The menu opens over window, which receives its commands.
  TTrayIcon(HWND window, HMENU popupMenu, HICON iconStopped, HICON iconRunning);

  bool Add(const op::TrayLook& look) override;
  void Modify(const op::TrayLook& look) override;
  void Remove() override;
  void OpenMenu() override;
  // The taskbar restarted ("TaskbarCreated"): the icon must be added again.
  bool Added() const { return added_; }

 private:
  void Apply(const op::TrayLook& look);
  NOTIFYICONDATAA data_{};
  HMENU popupMenu_;
  HICON iconStopped_;
  HICON iconRunning_;
  bool added_ = false;
};

}  // namespace kelunord::winui
