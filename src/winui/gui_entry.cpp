/*
 * Prepares the process for windows, then runs the main window and its message loop on the
 * dependencies handed in.
 */
#include "winui/gui_entry.h"

#include <windows.h>

#include <commctrl.h>

#include <utility>

#include "operator/message_view.h"
#include "winui/UnitPrincipal.h"
#include "winui/win_shell.h"

namespace kelunord::winui {

GuiEntry::GuiEntry() {
  DWORD processes[2];
  // A count of 1 means this process alone is attached; 0 means there is no console.
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

void GuiEntry::ShowFailure(const std::string& text) { ShowMessageBox(nullptr, op::FailureMessage(text)); }

int GuiEntry::Run(op::OperatorDeps deps, bool fileWake) {
  PrincipalDeps principalDeps;
  static_cast<op::OperatorDeps&>(principalDeps) = std::move(deps);
  principalDeps.fileWake = fileWake;
  TFormPrincipal principal(std::move(principalDeps));
  principal.FormCreate();
  MSG msg;
  // WM_QUIT gives 0 and a failure -1; both end the loop.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // A translated shortcut has already been sent as a command, so it must not be dispatched too.
    if (principal.TranslateShortcut(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

}  // namespace kelunord::winui
