/*
 * Shows the flows' message boxes and the folder browser and hands targets to the shell, through
 * the ANSI calls. Titles and message texts pass through Ansi first, while a chosen path and an
 * opened target stay as they are. A message box gets its icon from a hook that is set on this
 * thread just before the box and removed when it closes.
 */
#include "winui/win_shell.h"

#include <shlobj.h>
#include <shellapi.h>

#include "winui/ansi_text.h"
#include "winui/dialog_window.h"

namespace kelunord::winui {
namespace {

// A message box takes no icon of its own: the program's goes on its title bar
// as the box comes up (a hook on this thread for the box's lifetime).
LRESULT CALLBACK IconOnMessageBox(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE) {
    const HWND window = reinterpret_cast<HWND>(wp);
    char kind[16] = {};
    GetClassNameA(window, kind, sizeof kind);
    if (lstrcmpA(kind, "#32770") == 0 && !SendMessageA(window, WM_GETICON, ICON_SMALL, 0)) SetProgramIcon(window);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

op::MessageAnswer ShowMessageBox(HWND owner, const op::Message& message) {
  const bool yesNo = message.buttons == op::MessageButtons::YesNo;
  const UINT type = (yesNo ? MB_YESNO : MB_OK) |
                    (message.kind == op::MessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION);
  HHOOK hook = SetWindowsHookExA(WH_CBT, &IconOnMessageBox, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxA(owner, Ansi(message.text).c_str(), Ansi(message.title).c_str(), type);
  if (hook) UnhookWindowsHookEx(hook);
  // A failed MessageBoxA returns 0, which reads as Ok for a one-button box and as No for a Yes/No
  // box.
  if (!yesNo) return op::MessageAnswer::Ok;
  return answer == IDYES ? op::MessageAnswer::Yes : op::MessageAnswer::No;
}

std::optional<std::string> BrowseFolder(HWND owner, const std::string& title) {
  const std::string ansiTitle = Ansi(title);
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;  // the desktop
  info.lpszTitle = ansiTitle.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::optional<std::string> chosen;
  if (PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info)) {
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(item, path)) chosen = path;
    CoTaskMemFree(item);
  }
  // S_FALSE, for a thread already initialised, succeeds too and needs its own CoUninitialize; a
  // thread in another mode fails and must be left alone.
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

void OpenWithShell(HWND owner, const std::string& target) {
  ShellExecuteA(owner, "open", target.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace kelunord::winui
