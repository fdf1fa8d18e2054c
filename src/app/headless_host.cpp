#include "app/headless_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <system_error>
#include <vector>

#include "bridge/run_control.h"
#include "driver/driver_ini.h"
#include "bridge/command_file_wake.h"
#include "http/http_interface.h"
#include "http/keys/offline_keys.h"
#include "platform/event_wait.h"
#include "app/driver_load.h"
#include "app/exit_status.h"
#include "app/service_notify.h"
#include "platform/machine_text.h"
#include "platform/paths.h"
#include "settings/settings_check.h"
#include "settings/settings_store.h"

namespace kelunord::app {

using Clock = std::chrono::steady_clock;

void HeadlessTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) due_ = Clock::now() + interval_;
}

int HeadlessTimer::MillisecondsToTick() const {
  if (!enabled_) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(due_ - Clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int>::max())) : 0;
}

ServeLoop::ServeLoop(bridge::RunControl& control, HeadlessTimer& timer, const std::string& watchDir, bool wake)
    : control_(control), timer_(timer), watchDir_(watchDir) {
  if (!wake) return;
  try {
    wake_ = std::make_unique<bridge::CommandFileWake>();
  } catch (const std::system_error& e) {
    // Out of watch instances, say: the timer alone still serves.
    std::cerr << "kelunord-monitor: no file-system wake (" << e.what() << "); polling only" << std::endl;
    return;
  }
  EnsureWatch();
}

ServeLoop::~ServeLoop() = default;

bool ServeLoop::Watching() const { return wake_ && wake_->Watching(); }

// Watches the current Path; true when a new watch began, after which a cycle
// must look for what appeared while nothing watched.
bool ServeLoop::EnsureWatch() { return wake_ && wake_->Follow(watchDir_); }

ServeLoop::Outcome ServeLoop::RunOnce(intptr_t stopHandle, int maxWaitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(maxWaitMs, 0));
  for (;;) {
    int timeout = timer_.MillisecondsToTick();
    if (maxWaitMs >= 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      int leftMs = left > 0 ? static_cast<int>(left) : 0;
      timeout = timeout < 0 ? leftMs : std::min(timeout, leftMs);
    }
    std::vector<intptr_t> handles;
    int stopAt = -1, watchAt = -1, httpAt = -1;
    if (stopHandle != -1) {
      stopAt = static_cast<int>(handles.size());
      handles.push_back(stopHandle);
    }
    if (wake_) {
      watchAt = static_cast<int>(handles.size());
      handles.push_back(wake_->WaitHandle());
    }
    if (http_) {
      httpAt = static_cast<int>(handles.size());
      handles.push_back(http_->WaitHandle());
    }
    const int ready = platform::WaitForAny(handles, timeout);
    if (ready >= 0 && ready == stopAt) return Outcome::Stop;
    if (ready >= 0 && ready == httpAt && timer_.Enabled()) {
      http_->RunPending(1);  // then a due tick gets its cycle before the next request
      if (timer_.MillisecondsToTick() != 0) continue;
    }
    bool due = ready >= 0 && ready == watchAt && wake_->Take(watchDir_);
    if (timer_.Enabled() && timer_.MillisecondsToTick() == 0) {
      EnsureWatch();  // the Path may have changed or its directory come back; this cycle looks anyway
      due = true;
    }
    if (due && timer_.Enabled()) {
      control_.TimerSearchFileTimer(watchDir_);
      return Outcome::Cycle;
    }
    if (maxWaitMs >= 0 && Clock::now() >= deadline) return Outcome::TimedOut;
  }
}

namespace {

// The driver INI keys back to "0", so that other programs using the library
// get its answers in their own arguments again.
void HandDriverBack() {
  try {
    driver::WriteClosingDriverKeys();
  } catch (const std::exception& e) {
    std::cerr << "kelunord-monitor: " << e.what() << "\n";
  }
}

// A start that fails is said on the standard error and, with ArqLog on, in
// the activity log, in the same words (on the console after the program's
// name, unless `named` is false); the exit status comes back.
int StartFailed(const bridge::CommandBridge& bridge, const std::string& text, int exitStatus, bool named = true) {
  std::cerr << (named ? "kelunord-monitor: " : "") << text << std::endl;
  bridge.Log(text);
  return exitStatus;
}

}  // namespace

int RunHeadless(const Options& options) {
  // The settings first: on settings that could not be read, or that hold a
  // value out of range, nothing is served (defaults could drive the wrong
  // printer). Said in the activity log whatever ArqLog holds, since the flag
  // is among what was refused.
  settings::TStatus status;
  bool logEnabled = false;
  try {
    settings::LoadServingSettings(status, logEnabled);
  } catch (const settings::SettingsRefused& e) {
    std::cerr << "kelunord-monitor: " << e.what() << std::endl;
    bridge::ActivityLog().Write(e.what());
    return kExitSettingsRefused;
  }
  const bridge::ActivityLog log;
  const std::unique_ptr<driver::DriverLibrary> library = LoadDriverLibrary(options.driver, [&](const std::string& why) {
    if (logEnabled) log.Write(why);
  });
  if (!library) return kExitNoDriver;
  const driver::DriverApi& api = library->Api();
  bridge::CommandBridge bridge(api, log);
  bridge.Flags().logEnabled = logEnabled;
  // A non-loopback address without a token is refused before anything starts.
  const settings::HttpSettings httpSettings = settings::LoadHttpSettings();
  if (std::string why = settings::HttpRefusal(httpSettings); !why.empty())
    return StartFailed(bridge, why, kExitBadSettings);

  // Stop requests (SIGINT, SIGTERM; on Windows Ctrl-C and the console's
  // close) arrive through a handle, between job cycles.
  platform::StopRequests stop;

  // The watch directory first: a second monitor of the same prefix is told
  // that another one serves it, not that the HTTP port is taken.
  // Which directory this is goes out first, also when it is refused.
  std::cout << "Kelunord MONITOR: watch directory " << platform::MachineTextToUtf8(status.Path) << " ("
            << platform::HostPathText(status.Path) << ")" << std::endl;
  HeadlessTimer timer;
  bridge::RunControl control(bridge, timer);
  try {
    control.Claim(status.Path);
  } catch (const bridge::WatchDirectoryInUse& e) {
    // The other monitor keeps the driver INI keys as they are.
    return StartFailed(bridge, e.what(), kExitFailure, false);
  } catch (const bridge::WatchDirectoryMissing& e) {
    return StartFailed(bridge,
                       std::string(e.what()) +
                           ". Crie-o, ou escolha outro (kelunord-monitor --set Path=...), e inicie de novo",
                       kExitNoWatchDirectory);
  }
  if (control.MadeDirectory())
    std::cerr << "kelunord-monitor: " << bridge::kWatchDirectoryCreatedText << " " << status.Path << " ("
              << platform::ToHostPath(status.Path).string() << ")" << std::endl;

  try {
    driver::WriteStartupDriverKeys(api);
  } catch (const std::exception& e) {
    return StartFailed(bridge, e.what(), kExitFailure);
  }

  std::unique_ptr<http::HttpInterface> httpInterface;
  try {
    httpInterface = http::StartHttpInterface(httpSettings, bridge, status.Path);
  } catch (const http::ListenError& e) {
    const int failed = StartFailed(bridge, e.what(), kExitHttpPort);
    HandDriverBack();
    return failed;
  } catch (const std::exception& e) {
    const int failed = StartFailed(bridge, e.what(), kExitFailure);
    HandDriverBack();
    return failed;
  }

  // With HTTP off, the keys of an earlier run still need the calls' order.
  std::unique_ptr<http::OfflineKeys> offlineKeys;
  if (!httpInterface) {
    try {
      offlineKeys = http::GuardKeysWhileOff(bridge, http::DefaultStoreDir());
    } catch (const std::exception& e) {
      const int failed = StartFailed(bridge, e.what(), kExitFailure);
      HandDriverBack();
      return failed;
    }
  }
  control.SetCompanion(httpInterface ? static_cast<bridge::CycleCompanion*>(httpInterface.get()) : offlineKeys.get());
  ServeLoop loop(control, timer, status.Path, !options.noWatch);  // watching before the first tick
  bool started = false;
  try {
    started = control.Start(status.Path);
  } catch (const bridge::WatchDirectoryInUse& e) {
    return StartFailed(bridge, e.what(), kExitFailure, false);  // the other monitor keeps the driver INI keys
  }
  if (!started) {
    const int failed = StartFailed(bridge, bridge::PortMessage(status.COM), kExitFailure, false);
    control.Stop();
    HandDriverBack();
    return failed;
  }
  if (httpInterface) {
    loop.ServeHttp(&httpInterface->Queue());  // at once, not only after the next cycle
    std::cout << "Kelunord MONITOR: HTTP http://" << httpSettings.HttpBind << ":" << httpSettings.HttpPort << "/"
              << std::endl;
  }

  NotifyStatus("Atendendo o diretório " + status.Path + " (" + platform::ToHostPath(status.Path).string() + ")");
  NotifyReady();
  ServiceWatchdog watchdog;
  do {
    watchdog.Alive();
    StallWhileTestAsks();
  } while (loop.RunOnce(stop.WaitHandle(), -1) != ServeLoop::Outcome::Stop);
  NotifyStopping();
  NotifyStatus("Encerrando");
  if (httpInterface) httpInterface->RunStateChanged(false);  // what still waits gets 503

  // Shutdown duties, as a confirmed close of the window performs them.
  api.Kelunord_FI_FechaPortaSerial();
  HandDriverBack();
  return 0;
}

}  // namespace kelunord::app
