#pragma once
// The main window's tray menu and shortcut keys F1 to F8, built from the
// flow's tables (operator/menus.h), and the action each of their commands
// stands for.
#include <windows.h>

#include "operator/menus.h"

namespace kelunord::winui {

class PrincipalMenus {
 public:
  PrincipalMenus();
  ~PrincipalMenus();
  PrincipalMenus(const PrincipalMenus&) = delete;
  PrincipalMenus& operator=(const PrincipalMenus&) = delete;

  HMENU Popup() const { return popup_; }
  // The shortcut keys, while a key message is meant for `window` or a child
  // of it: true when the key was one (its command is then sent).
  bool TranslateShortcut(HWND window, MSG& msg) const;
  // The action of a menu item's or a key's command; None for any other id.
  static op::Action CommandAction(int id);

 private:
  HMENU popup_ = nullptr;
  HACCEL shortcuts_ = nullptr;
  HBITMAP exitImage_ = nullptr;
};

}  // namespace kelunord::winui
