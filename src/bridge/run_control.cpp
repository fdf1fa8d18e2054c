#include "bridge/run_control.h"

#include "platform/files.h"
#include "platform/machine_text.h"
#include "platform/reserved_file.h"

namespace kelunord::bridge {

// The settings' values are the machine's text: converted as they join the
// program's own (UTF-8).
std::string PortMessage(const std::string& port) {
  return std::string(kPortMessageText) + " \"" + platform::MachineTextToUtf8(port) + "\"";
}

WatchDirectoryInUse::WatchDirectoryInUse(const std::string& watchDir)
    : std::runtime_error(std::string(kWatchDirectoryInUseText) + " \"" + platform::MachineTextToUtf8(watchDir) + "\""),
      directory(watchDir) {}

RunControl::RunControl(CommandBridge& bridge, PollTimer& timer) : bridge_(bridge), timer_(timer) {}

RunControl::~RunControl() = default;

bool RunControl::Start(const std::string& watchDir) {
  try {
    HoldDirectory(watchDir);  // a directory that is not there yet is taken at the first cycle that finds it
  } catch (const platform::DirectoryLocked&) {
    throw WatchDirectoryInUse(watchDir);
  }
  if (bridge_.Api().Kelunord_FI_AbrePortaSerial() != driver::kSuccess) return false;
  timer_.SetEnabled(true);
  if (companion_) companion_->RunStateChanged(true);
  return true;
}

void RunControl::Stop() {
  timer_.SetEnabled(false);
  if (companion_) companion_->RunStateChanged(false);
  bridge_.Api().Kelunord_FI_FechaPortaSerial();
  lock_.reset();
}

bool RunControl::HoldDirectory(const std::string& watchDir) {
  if (lock_ && lock_->Dir() == watchDir && lock_->StillInPlace()) return true;
  lock_.reset();
  try {
    lock_ = std::make_unique<platform::DirectoryLock>(watchDir);
  } catch (const platform::FileOpenError&) {
    return false;  // no directory (yet), or no lock file to be had there
  }
  platform::RemoveStaleTemporaries(watchDir);  // what a killed monitor left
  return true;
}

void RunControl::TimerSearchFileTimer(const std::string& watchDir) {
  timer_.SetEnabled(false);
  try {
    // Serves only while the directory is this monitor's alone.
    if (HoldDirectory(watchDir)) bridge_.ProcessCommandFiles(watchDir);
  } catch (...) {
    // A cycle that fails (a vanished watch directory, another monitor that
    // took it meanwhile) ends quietly; the next tick tries again.
  }
  if (companion_) companion_->AfterCycle();  // answers its requests itself, failures included
  timer_.SetEnabled(true);
}

}  // namespace kelunord::bridge
