#include "winui/win_shell.h"

#include <shlobj.h>
#include <shellapi.h>

#include "winui/ansi_text.h"

namespace kelunord::winui {
op::MessageAnswer ShowMessageBox(HWND owner, const op::Message& message) {
  const bool yesNo = message.buttons == op::MessageButtons::YesNo;
  const UINT type = (yesNo ? MB_YESNO : MB_OK) |
                    (message.kind == op::MessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION);
  const int answer = MessageBoxA(owner, Ansi(message.text).c_str(), Ansi(message.title).c_str(), type);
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
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

void OpenWithShell(HWND owner, const std::string& target) {
  ShellExecuteA(owner, "open", target.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace kelunord::winui
