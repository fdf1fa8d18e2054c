#pragma once
// What the main window needs from outside the windows: the operator flows'
// own needs (driver library, settings store, driver INI file), and whether
// the desktop has a notification area. The program hands the operator
// flows' real ones (DesktopDeps adds the desktop's own); tests pass theirs.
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

// `deps` on this desktop: its notification area, and whether it is a D-Bus one.
PrincipalDeps DesktopDeps(op::OperatorDeps deps);

}  // namespace kelunord::ui
