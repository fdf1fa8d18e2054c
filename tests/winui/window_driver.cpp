#include "window_driver.h"

#include <shellapi.h>

#include <thread>

#include "child_process.h"

namespace kelunord::testing {
namespace {

constexpr UINT kTrayId = 24112000;
constexpr UINT kTrayCallback = WM_APP + 100;

// Passed through the enumeration's LPARAM. The title is borrowed and must outlive the search;
// found is written only on a match.
struct Search {
  const std::string* title;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<Search*>(lp);
  char kind[32] = {}, title[256] = {};
  GetClassNameA(hwnd, kind, sizeof kind);
  GetWindowTextA(hwnd, title, sizeof title);
  // #32770 is the window class Windows gives to dialogs and message boxes alike. Returning FALSE
  // below ends the enumeration, so the first match is kept.
  if (lstrcmpA(kind, "#32770") == 0 && IsWindowVisible(hwnd) && *search->title == title) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A named CALLBACK, not a lambda: the 32-bit build needs the __stdcall
// convention Windows calls it with.
BOOL CALLBACK CollectDialogTitle(HWND hwnd, LPARAM lp) {
  char kind[32] = {}, title[256] = {};
  GetClassNameA(hwnd, kind, sizeof kind);
  GetWindowTextA(hwnd, title, sizeof title);
  if (lstrcmpA(kind, "#32770") == 0 && IsWindowVisible(hwnd))
    reinterpret_cast<std::vector<std::string>*>(lp)->push_back(title);
  return TRUE;
}

BOOL CALLBACK FindMenuWindow(HWND hwnd, LPARAM lp) {
  char kind[32] = {};
  GetClassNameA(hwnd, kind, sizeof kind);
  if (lstrcmpA(kind, "#32768") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(lp) = hwnd;
  return FALSE;
}

// No uFlags are set, so a modify call made with this record changes nothing about the icon.
NOTIFYICONDATAA TrayRecord(HWND main) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = main;
  data.uID = kTrayId;
  return data;
}

}  // namespace

bool WindowDriver::AttachToMainWindow(std::chrono::milliseconds timeout) {
  const bool found = WaitUntil([&] { return (main_ = FindWindowA("TFormPrincipal", "Kelunord MONITOR")) != nullptr; },
                               timeout);
  // Dialog searches cover this thread alone; while it is 0 they have no window of the program to
  // go by.
  if (found) thread_ = GetWindowThreadProcessId(main_, nullptr);
  return found;
}

HWND WindowDriver::WaitForDialog(const std::string& title, std::chrono::milliseconds timeout) const {
  // One record can serve all the polls, because the waiting ends at the first hit.
  Search search{&title, nullptr};
  WaitUntil([&] {
    EnumThreadWindows(thread_, &MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  }, timeout);
  return search.found;
}

std::vector<std::string> WindowDriver::DialogTitles() const {
  std::vector<std::string> titles;
  EnumThreadWindows(thread_, &CollectDialogTitle, reinterpret_cast<LPARAM>(&titles));
  return titles;
}

bool WindowDriver::WaitDialogGone(const std::string& title, std::chrono::milliseconds timeout) const {
  return WaitUntil([&] {
    // A fresh record for each poll: a handle found in an earlier round would otherwise stay set,
    // and the dialog would never count as gone.
    Search search{&title, nullptr};
    EnumThreadWindows(thread_, &MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found == nullptr;
  }, timeout);
}

void WindowDriver::PressKey(int virtualKey) const {
  PostMessageA(main_, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  // The low 1 is the repeat count; the two top bits mark the key as previously down and now
  // released.
  PostMessageA(main_, WM_KEYUP, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0xC0000001u));
}

void WindowDriver::ClickButton(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void WindowDriver::ClickStatic(HWND parent, int id) {
  // Sends the parent the notification a clicked static control would send, without touching the
  // control itself.
  PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
}

bool WindowDriver::ControlVisible(HWND parent, int id) {
  HWND control = GetDlgItem(parent, id);
  // IsWindowVisible also looks at the parents, so a control in a hidden window counts as not
  // visible.
  return control && IsWindowVisible(control);
}

std::string WindowDriver::ControlText(HWND parent, int id) {
  char text[512] = {};
  DWORD_PTR copied = 0;
  // GetWindowText cannot read a control of another process, whereas WM_GETTEXT is carried across.
  // The text is cut at 511 characters, and the time limit keeps a hung program from blocking the
  // test.
  SendMessageTimeoutA(GetDlgItem(parent, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                      5000, &copied);
  return std::string(text, copied);
}

void WindowDriver::SetControlText(HWND parent, int id, const std::string& text) {
  SendMessageTimeoutA(GetDlgItem(parent, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_BLOCK,
                      5000, nullptr);
}

bool WindowDriver::Checked(HWND dialog, int id) {
  DWORD_PTR state = 0;
  SendMessageTimeoutA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_BLOCK, 5000, &state);
  return state == BST_CHECKED;
}

bool WindowDriver::OpenTrayMenu() const {
  PostMessageA(main_, kTrayCallback, kTrayId, WM_RBUTTONDOWN);
  return WaitUntil([&] {
    HWND menu = nullptr;
    EnumThreadWindows(thread_, &FindMenuWindow, reinterpret_cast<LPARAM>(&menu));
    return menu != nullptr;
  }, 20s);
}

bool WindowDriver::WaitTrayMenuGone(std::chrono::milliseconds timeout) const {
  return WaitUntil([&] {
    HWND menu = nullptr;
    EnumThreadWindows(thread_, &FindMenuWindow, reinterpret_cast<LPARAM>(&menu));
    return menu == nullptr;
  }, timeout);
}

void WindowDriver::Type(WORD virtualKey) {
  INPUT keys[2] = {};
  for (INPUT& k : keys) {
    k.type = INPUT_KEYBOARD;
    k.ki.wVk = virtualKey;
  }
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

bool WindowDriver::WaitKeyboardOn(HWND dialog, int id, std::chrono::milliseconds timeout) const {
  return WaitUntil([&] {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    return GetForegroundWindow() == dialog && GetGUIThreadInfo(thread_, &gui) && gui.hwndActive == dialog &&
           gui.hwndFocus == GetDlgItem(dialog, id);
  }, timeout);
}

// Modifying nothing succeeds exactly when the icon is there.
bool WindowDriver::TrayIconPresent() const {
  NOTIFYICONDATAA data = TrayRecord(main_);
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

void WindowDriver::DropTrayIcon() const {
  NOTIFYICONDATAA data = TrayRecord(main_);
  Shell_NotifyIconA(NIM_DELETE, &data);
}

void WindowDriver::AnnounceTaskbar() const {
  // Registering the same name gives the same message number in every process, so the program
  // recognises it.
  PostMessageA(main_, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
}

std::string Cp1252(const char* utf8) {
  wchar_t wide[512] = {};
  // The length -1 includes the closing zero in n, so the second conversion ends its output too.
  // For example, "ç" goes from C3 A7 through U+00E7 to the single byte E7.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 512);
  char out[512] = {};
  WideCharToMultiByte(1252, 0, wide, n, out, sizeof out, nullptr, nullptr);
  return out;
}

}  // namespace kelunord::testing
