#include "winui/principal_menus.h"

#include <string_view>
#include <vector>

#include "winui/ansi_text.h"
#include "winui/dialog_window.h"
#include "winui/resource.h"

namespace kelunord::winui {
namespace {

// Commands of the tray menu's items and of the shortcut keys: a base plus the
// row of the flow's table.
constexpr int kMenuCommandBase = ID_TRAY_MENU_BASE;
constexpr int kKeyCommandBase = ID_SHORTCUT_BASE;

// A small icon on the menu's colour, for a menu item's picture.
HBITMAP MenuImage(int iconId) {
  const int size = GetSystemMetrics(SM_CXSMICON);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, size, size};
  FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
  HICON icon = static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(iconId), IMAGE_ICON, size, size, LR_SHARED));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

PrincipalMenus::PrincipalMenus() : popup_(CreatePopupMenu()) {
  // The exit item's picture takes the check mark's column, as nothing is
  // checked: the items' texts are measured and drawn at the same place, so
  // the longest is not cut short.
  MENUINFO style{};
  style.cbSize = sizeof style;
  style.fMask = MIM_STYLE;
  style.dwStyle = MNS_CHECKORBMP;
  SetMenuInfo(popup_, &style);
  const auto items = op::TrayMenuItems();
  for (size_t i = 0; i < items.size(); ++i) {
    const op::MenuItem& item = items[i];
    if (std::string_view(item.caption) == "-") {
      AppendMenuA(popup_, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT id = kMenuCommandBase + static_cast<UINT>(i);
    AppendMenuA(popup_, MF_STRING, id, Ansi(item.caption).c_str());
    if (item.image == op::kImageExit) {
      exitImage_ = MenuImage(IDI_MENU_EXIT);
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_BITMAP;
      info.hbmpItem = exitImage_;
      SetMenuItemInfoA(popup_, id, FALSE, &info);
    }
  }
  std::vector<ACCEL> keys;
  const auto shortcuts = op::ShortcutKeys();
  for (size_t i = 0; i < shortcuts.size(); ++i)
    keys.push_back({FVIRTKEY, static_cast<WORD>(VK_F1 + shortcuts[i].functionKey - 1),
                    static_cast<WORD>(kKeyCommandBase + i)});
  shortcuts_ = CreateAcceleratorTableA(keys.data(), static_cast<int>(keys.size()));
}

PrincipalMenus::~PrincipalMenus() {
  DestroyMenu(popup_);
  DestroyAcceleratorTable(shortcuts_);
  if (exitImage_) DeleteObject(exitImage_);
}

bool PrincipalMenus::TranslateShortcut(HWND window, MSG& msg) const {
  if (!window || (msg.hwnd != window && !IsChild(window, msg.hwnd))) return false;
  return TranslateAcceleratorA(window, shortcuts_, &msg) != 0;
}

op::Action PrincipalMenus::CommandAction(int id) {
  const auto items = op::TrayMenuItems();
  if (id >= kMenuCommandBase && id < kMenuCommandBase + static_cast<int>(items.size()))
    return items[static_cast<size_t>(id - kMenuCommandBase)].action;
  const auto keys = op::ShortcutKeys();
  if (id >= kKeyCommandBase && id < kKeyCommandBase + static_cast<int>(keys.size()))
    return keys[static_cast<size_t>(id - kKeyCommandBase)].action;
  return op::Action::None;
}

}  // namespace kelunord::winui
