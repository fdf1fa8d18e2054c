#pragma once
// Start and Stop of the bridge, and the job cycle that each timer tick runs.
// The bridge is running exactly while its polling timer is enabled.
#include <filesystem>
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
inline constexpr const char* kWatchDirectoryMissingText = "Não existe o diretório monitorado";
inline constexpr const char* kWatchDirectoryCreatedText = "O diretório monitorado não existia e foi criado:";

// "Não foi possível abrir a porta de comunicação "COM1"", the port's name as
// the settings give it, in UTF-8.
std::string PortMessage(const std::string& port);

// Another monitor serves the watch directory; what() names it in UTF-8 (for
// the console), `directory` as the settings give it.
struct WatchDirectoryInUse : std::runtime_error {
  explicit WatchDirectoryInUse(const std::string& watchDir);
  std::string directory;
};

// The watch directory is not there and could not be made; what() names it
// and says why (for the log and the console).
struct WatchDirectoryMissing : std::runtime_error {
  enum class Cause { FileInItsPlace, NoParent, NotMade };
  WatchDirectoryMissing(const std::string& watchDir, const std::filesystem::path& hostDir, Cause why,
                        const std::string& systemText = {});
  std::string directory;          // as the settings give it
  std::filesystem::path hostDir;  // where that is on this machine
  Cause cause;
  std::string systemText;         // NotMade: the system's words, when they are not "no permission"
};

// Why, in Portuguese (UTF-8), after "O diretório monitorado não existe ...: ".
const char* WatchDirectoryCauseText(WatchDirectoryMissing::Cause cause);

// Makes a missing watch directory when the folder it lies in is there (only
// its last part is made: a path under a drive or a share that is not mounted
// is never built); true when it was made. Throws WatchDirectoryMissing when
// it is not there and cannot be made, or when a file stands in its place.
bool MakeMissingWatchDirectory(const std::string& watchDir);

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

  // Takes the watch directory for this monitor alone (Claim), then opens the
  // port; on success enables the timer and returns true. A port that does not
  // open: false with nothing else done (the caller shows the port message,
  // then performs Stop).
  bool Start(const std::string& watchDir);
  // Makes the watch directory when it is missing (MakeMissingWatchDirectory;
  // said in the log) and takes it for this monitor alone; Start does it too,
  // a host that must know before anything else (its HTTP port) may call it
  // first. Throws WatchDirectoryMissing, or WatchDirectoryInUse while another
  // monitor serves the directory; the port stays untouched.
  void Claim(const std::string& watchDir);
  // The last Claim made the directory.
  bool MadeDirectory() const { return madeDirectory_; }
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
  bool madeDirectory_ = false;
};

}  // namespace kelunord::bridge
