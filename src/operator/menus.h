#pragma once
// Which control, menu item and key does what in the main window, as tables
// that each toolkit wires to MainFlow::Perform.
//
// TrayMenuItems: the tray's pop-up menu in order (object name, caption,
// action, image of the window's image list or -1); the caption "-" is a
// separator. ShortcutKeys: the hidden main menu's items and their keys F1 to
// F8, with the text the shortcut list shows for each. ControlActions: the
// clickable pictures and labels. HoverTargets: which text label lights up
// when the pointer is over a control.
#include <span>
#include <string>

namespace kelunord::op {

enum class Action { None, ShortcutList, Start, Stop, About, Settings, PrinterTest, Help, Close };

struct MenuItem {
  const char* name;
  const char* caption;  // UTF-8; "-" is a separator
  Action action;
  int image;  // index in the image list, -1 none
};

struct ShortcutKey {
  int functionKey;  // 1 for F1 ... 8 for F8
  const char* name;
  const char* caption;
  Action action;
  const char* listText;  // UTF-8, what the key does in the shortcut list
};

struct ControlAction {
  const char* name;
  Action action;
};

struct HoverTarget {
  const char* source;  // the control the pointer is over
  const char* label;   // the text label that takes the hover look
};

std::span<const MenuItem> TrayMenuItems();
std::span<const ShortcutKey> ShortcutKeys();
std::span<const ControlAction> ControlActions();
std::span<const HoverTarget> HoverTargets();

// One line of the shortcut list, "F5 - Configurações" (UTF-8). The list shows
// the keys in table order in two columns: the first half on the left.
std::string ShortcutListLine(const ShortcutKey& key);

// The image-list entries the windows use (16 x 16 pictures).
inline constexpr int kImageFlask = 0;
inline constexpr int kImageChip = 1;
inline constexpr int kImageExit = 2;
inline constexpr int kImageStopped = 3;
inline constexpr int kImageRunning = 4;

}  // namespace kelunord::op
