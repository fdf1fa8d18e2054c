#pragma once
// Tells a service manager about the headless host's state (systemd's
// Type=notify, its status line and watchdog); does nothing where there is
// none or it is not built in.
#include <chrono>
#include <string>

namespace kelunord::app {

// The monitor serves: the port is open and the watch directory is watched.
void NotifyReady();

// The monitor is shutting down.
void NotifyStopping();

// The Windows service (--service) hears of the same two moments.
struct ServiceHooks {
  void (*ready)() = nullptr;
  void (*stopping)() = nullptr;
};
void SetServiceHooks(ServiceHooks hooks);

// A line for the service manager's status (systemctl status).
void NotifyStatus(const std::string& text);

// The service manager's watchdog (WatchdogSec=): Alive() from the serving
// loop tells it the loop still turns, at most a few times per watchdog
// period. Without a watchdog it does nothing.
class ServiceWatchdog {
 public:
  ServiceWatchdog();
  void Alive();

 private:
  std::chrono::microseconds every_{0};  // 0: no watchdog
  std::chrono::steady_clock::time_point last_{};
};

// For the tests of the service units only: while the file named by
// KELUNORD_TEST_STALL_FILE exists, the serving loop stands still, as a hung
// driver call would leave it, and the watchdog hears nothing.
void StallWhileTestAsks();

}  // namespace kelunord::app
