#pragma once
// What the Win32 main window needs from outside the windows: the operator
// flows' own needs (driver library, settings store, driver INI file, HTTP
// interface) and whether a command file wakes the job cycle. The program
// hands the real ones; tests hand their own.
#include "operator/operator_deps.h"

namespace kelunord::winui {

struct PrincipalDeps : op::OperatorDeps {
  // Run a job cycle as soon as a command file appears (off: the ticks alone).
  bool fileWake = false;
};

}  // namespace kelunord::winui
