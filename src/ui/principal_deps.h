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
  // Run a job cycle as soon as a command file appears (off: the 50 ms ticks alone).
  bool fileWake = false;
};

// The program's own: the loaded driver library, the registry-backed settings
// store, the driver INI file in the system directory, the log beside the program.
PrincipalDeps ProgramDeps(const driver::DriverApi& api);

}  // namespace kelunord::ui
