#pragma once
// kelunord-monitor --detect: the printer looked for on every serial port.
#include "app/options.h"

namespace kelunord::app {

// Prints one line per port and what to do; 0 when the printer answered on
// one, 1 when on none, or when a monitor serves the watch directory (it
// holds the printer's port).
int RunDetectCommand(const Options& options);

}  // namespace kelunord::app
