/*
 * Passes the host's state changes to systemd where that is compiled in, and to the registered
 * hooks in either build. Hooks must be set before the host reports ready, as a notification is not
 * repeated for a late one.
 */
#include "app/service_notify.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#ifdef KELUNORD_WITH_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace kelunord::app {
namespace {
ServiceHooks hooks;
void CallHook(void (*hook)()) {
  if (hook) hook();
}
}  // namespace

void SetServiceHooks(ServiceHooks h) { hooks = h; }

// Without NOTIFY_SOCKET (not started by systemd) sd_notify does nothing.
#ifdef KELUNORD_WITH_SYSTEMD
void NotifyReady() {
  sd_notify(0, "READY=1");
  CallHook(hooks.ready);
}
void NotifyStopping() {
  sd_notify(0, "STOPPING=1");
  CallHook(hooks.stopping);
}
void NotifyStatus(const std::string& text) { sd_notify(0, ("STATUS=" + text).c_str()); }

ServiceWatchdog::ServiceWatchdog() {
  uint64_t usec = 0;
  // A quarter of the period: 20 s gives a message every 5 s, which leaves room for a slow turn.
  if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) every_ = std::chrono::microseconds(usec / 4);
}

void ServiceWatchdog::Alive() {
  if (every_.count() == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < every_) return;
  last_ = now;
  sd_notify(0, "WATCHDOG=1");
}
#else
void NotifyReady() { CallHook(hooks.ready); }
void NotifyStopping() { CallHook(hooks.stopping); }
void NotifyStatus(const std::string&) {}
ServiceWatchdog::ServiceWatchdog() = default;
void ServiceWatchdog::Alive() {}
#endif

void StallWhileTestAsks() {
  // The variable is read once, at the first call. An error from exists counts as no file and ends
  // the wait.
  static const char* file = std::getenv("KELUNORD_TEST_STALL_FILE");
  if (!file || !*file) return;
  std::error_code ec;
  while (std::filesystem::exists(file, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace kelunord::app
