#include "winui/gui_entry.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "driver/UnitDeclaracoes.h"
#include "winui/UnitPrincipal.h"
#include "winui/win_shell.h"

namespace kelunord::winui {

int RunGui(const std::string& driverPath, bool fileWake) {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  std::unique_ptr<driver::DriverLibrary> library;
  try {
    library = std::make_unique<driver::DriverLibrary>(driverPath.empty() ? driver::DefaultDriverPath() : driverPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelunord-monitor: %s\n", e.what());
    ShowMessageBox(nullptr, op::FailureMessage(e.what()));
    return 1;
  }

  TFormPrincipal principal(library->Api(), fileWake);
  principal.FormCreate();
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (principal.TranslateShortcut(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

}  // namespace kelunord::winui
