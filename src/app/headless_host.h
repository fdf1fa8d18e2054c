#pragma once
#include "app/options.h"

namespace kelunord::app {

// Serves the watch directory with no window until SIGINT or SIGTERM.
// Returns the process exit status.
int RunHeadless(const Options& options);

}  // namespace kelunord::app
