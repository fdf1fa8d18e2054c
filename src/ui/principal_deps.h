#pragma once
// What the main window needs from outside the windows: the operator flows'
// own needs (driver library, settings store, driver INI file), and whether
// the desktop has a notification area. The program passes the real ones;
// tests pass their own.
#include <functional>

#include "operator/operator_deps.h"

namespace kelunord::ui {

struct PrincipalDeps : op::OperatorDeps {
  // Whether the desktop has a notification area.
  std::function<bool()> trayAvailable;
  // Whether the notification area reports a click as one primary activation
  // and never a double-click (a D-Bus tray): that activation opens the window.
  std::function<bool()> trayActivationOpens;
  // Run a job cycle as soon as a command file appears (off: the 50 ms ticks alone).
  bool fileWake = false;
};

// The program's own: the loaded driver library, the registry-backed settings
// store, the driver INI file in the system directory, the log beside the program.
PrincipalDeps ProgramPrincipalDeps(const driver::DriverApi& api);

}  // namespace kelunord::ui
