#pragma once
// Start and Stop of the bridge, and the job cycle that each timer tick runs.
// The bridge is running exactly while its polling timer is enabled.
#include <memory>
#include <stdexcept>
#include <string>

#include "bridge/UnitComandos.h"
#include "platform/dir_lock.h"

namespace kelunord::bridge {

inline constexpr int kPollIntervalMs = 50;

// The polling timer TimerSearchFile as the host provides it (a Qt timer in
// the windows, the headless host's own loop). A tick comes kPollIntervalMs
// after the timer was last enabled.
class PollTimer {
 public:
  virtual ~PollTimer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

// The fixed texts of the two refusals at Start, each followed by the port's
// or the directory's name between double quotes (UTF-8).
inline constexpr const char* kPortMessageText = "Não foi possível abrir a porta de comunicação";
inline constexpr const char* kWatchDirectoryInUseText = "Outro Kelunord MONITOR já atende o diretório";

// "Não foi possível abrir a porta de comunicação "COM1"", the port's name as
// the settings give it, in UTF-8.
std::string PortMessage(const std::string& port);

// Another monitor serves the watch directory; what() names it in UTF-8 (for
// the console), `directory` as the settings give it.
struct WatchDirectoryInUse : std::runtime_error {
  explicit WatchDirectoryInUse(const std::string& watchDir);
  std::string directory;
};

// Work that shares the bridge's thread with the job cycles (the HTTP
// interface's queue): told of every Start and Stop, and given a turn after
// every job cycle, so whatever host drives the timer serves it too.
class CycleCompanion {
 public:
  virtual ~CycleCompanion() = default;
  virtual void RunStateChanged(bool running) = 0;
  virtual void AfterCycle() = 0;
};

class RunControl {
 public:
  RunControl(CommandBridge& bridge, PollTimer& timer);
  ~RunControl();

  // Takes the watch directory for this monitor alone, then opens the port;
  // on success enables the timer and returns true. A port that does not open:
  // false with nothing else done (the caller shows the port message, then
  // performs Stop). Throws WatchDirectoryInUse, port untouched, while another
  // monitor serves the directory.
  bool Start(const std::string& watchDir);
  // Disables the timer, closes the port (also when already stopped) and lets
  // the watch directory go.
  void Stop();
  bool Running() const { return timer_.Enabled(); }

  // The job cycle (TimerSearchFileTimer): timer off, the command files, timer
  // on again whatever happened.
  void TimerSearchFileTimer(const std::string& watchDir);

  // nullptr: none. The companion must outlive its turns.
  void SetCompanion(CycleCompanion* companion) { companion_ = companion; }

 private:
  // Holds the directory's lock, taking it when the directory (back again, or
  // made anew) has none held by this monitor; false while that cannot be.
  bool HoldDirectory(const std::string& watchDir);

  CommandBridge& bridge_;
  PollTimer& timer_;
  CycleCompanion* companion_ = nullptr;
  std::unique_ptr<platform::DirectoryLock> lock_;
};

}  // namespace kelunord::bridge
