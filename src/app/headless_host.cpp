#include "app/headless_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "bridge/run_control.h"
#include "driver/driver_ini.h"
#include "platform/paths.h"
#include "settings/settings_store.h"

namespace kelunord::app {
namespace {

using Clock = std::chrono::steady_clock;

// TimerSearchFile of the headless host: a tick is due kPollIntervalMs after
// the timer was last enabled.
class HeadlessTimer : public bridge::PollTimer {
 public:
  void SetEnabled(bool enabled) override {
    enabled_ = enabled;
    if (enabled) due_ = Clock::now() + std::chrono::milliseconds(bridge::kPollIntervalMs);
  }
  bool Enabled() const override { return enabled_; }
  // Milliseconds until the next tick; -1 when disabled.
  int MillisecondsToTick() const {
    if (!enabled_) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due_ - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }

 private:
  bool enabled_ = false;
  Clock::time_point due_{};
};

}  // namespace

int RunHeadless(const Options& options) {
  std::unique_ptr<driver::DriverLibrary> library;
  try {
    library = std::make_unique<driver::DriverLibrary>(options.driver.empty() ? driver::DefaultDriverPath()
                                                                             : options.driver);
  } catch (const std::exception& e) {
    std::cerr << "kelunord-monitor: " << e.what() << "\n";
    return 1;
  }
  const driver::DriverApi& api = library->Api();
  bridge::CommandBridge bridge(api, bridge::ActivityLog());
  settings::TStatus status;
  settings::LoadSettings(status, bridge.Flags().logEnabled);

  // SIGINT and SIGTERM arrive through a descriptor, between job cycles.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);

  try {
    driver::WriteStartupDriverKeys(api);
  } catch (const std::exception& e) {
    std::cerr << "kelunord-monitor: " << e.what() << "\n";
    return 1;
  }

  HeadlessTimer timer;
  bridge::RunControl control(bridge, timer);
  std::cout << "Kelunord MONITOR: watch directory " << status.Path << " ("
            << platform::ToHostPath(status.Path).string() << ")" << std::endl;
  if (!control.Start()) {
    std::cerr << bridge::PortMessage(status.COM) << std::endl;
    control.Stop();
    return 1;
  }

  for (;;) {
    pollfd fds[1] = {{sigfd, POLLIN, 0}};
    int n = ::poll(fds, 1, timer.MillisecondsToTick());
    if (n > 0 && (fds[0].revents & POLLIN)) break;
    if (timer.Enabled() && timer.MillisecondsToTick() == 0) control.TimerSearchFileTimer(status.Path);
  }

  // Shutdown duties, as a confirmed close of the window performs them.
  api.Kelunord_FI_FechaPortaSerial();
  try {
    driver::WriteClosingDriverKeys();
  } catch (const std::exception& e) {
    std::cerr << "kelunord-monitor: " << e.what() << "\n";
  }
  ::close(sigfd);
  return 0;
}

}  // namespace kelunord::app
