#pragma once
// Tells a service manager about the headless host's state (systemd's
// Type=notify); does nothing where there is none or it is not built in.

namespace kelunord::app {

// The monitor serves: the port is open and the watch directory is watched.
void NotifyReady();

// The monitor is shutting down.
void NotifyStopping();

}  // namespace kelunord::app
