#include "winui/win_shell.h"

#include <shlobj.h>
#include <shellapi.h>

#include "winui/ansi_text.h"

namespace kelunord::winui {
namespace {

int Box(HWND owner, const std::string& caption, const std::string& text, UINT type) {
  return MessageBoxA(owner, Ansi(text).c_str(), Ansi(caption).c_str(), type);
}

}  // namespace

void ShowMessage(HWND owner, BoxIcon icon, const std::string& caption, const std::string& text) {
  Box(owner, caption, text, MB_OK | (icon == BoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

void ShowError(HWND owner, const std::string& text) { ShowMessage(owner, BoxIcon::Error, "Error", text); }

bool AskYesNo(HWND owner, const std::string& text) {
  return Box(owner, "Information", text, MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

void ShowFailure(HWND owner, const std::string& text) { Box(owner, kAppTitle, text, MB_OK | MB_ICONERROR); }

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
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

void OpenWithShell(HWND owner, const std::string& target) {
  ShellExecuteA(owner, "open", target.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace kelunord::winui
