#pragma once
// kelunord-monitor --service: the headless host as a Windows service.
#include "app/options.h"

namespace kelunord::app {

// The service name the installer creates, and the Event Log source.
inline constexpr const char* kServiceName = "KelunordMonitor";

// Hands the process to the service control manager, which runs the headless
// host: START_PENDING until the watch directory is taken, RUNNING while it
// serves, STOP_PENDING on a stop or shutdown control (the closing duties
// run), then STOPPED with the host's exit status (ERROR_SERVICE_SPECIFIC_ERROR
// and the status when it failed). Start, stop and failure go to the Event Log.
// Returns 1 when the process was not started by the service control manager.
int RunAsService(const Options& options);

}  // namespace kelunord::app
