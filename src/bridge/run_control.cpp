#include "bridge/run_control.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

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

const char* WatchDirectoryCauseText(WatchDirectoryMissing::Cause cause) {
  switch (cause) {
    case WatchDirectoryMissing::Cause::FileInItsPlace: return "há um arquivo com esse nome no lugar dele";
    case WatchDirectoryMissing::Cause::NoParent: return "nem a pasta onde ele ficaria existe";
    case WatchDirectoryMissing::Cause::NotMade: return "não foi possível criá-lo (sem permissão)";
  }
  return "";
}

WatchDirectoryMissing::WatchDirectoryMissing(const std::string& watchDir, const std::filesystem::path& where,
                                             Cause why, const std::string& system)
    : std::runtime_error(std::string(kWatchDirectoryMissingText) + " \"" + watchDir + "\" (" + where.string() +
                         "): " +
                         (system.empty() ? WatchDirectoryCauseText(why) : "não foi possível criá-lo: " + system)),
      directory(watchDir),
      hostDir(where),
      cause(why),
      systemText(system) {}

bool MakeMissingWatchDirectory(const std::string& watchDir) {
  namespace fs = std::filesystem;
  using Cause = WatchDirectoryMissing::Cause;
  fs::path dir = platform::ToHostPath(watchDir);
  // With the trailing slash kept, parent_path below would give the missing directory itself
  // instead of the folder above it. A bare root is left as it is.
  if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();  // "/srv/pdv/"
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (fs::is_directory(status)) return false;
  if (fs::exists(status)) throw WatchDirectoryMissing(watchDir, dir, Cause::FileInItsPlace);
  const fs::path parent = dir.parent_path();
  // A root is its own parent and a bare relative name has an empty one; both are refused like a
  // missing parent.
  if (parent.empty() || parent == dir || !fs::is_directory(parent, ec))
    throw WatchDirectoryMissing(watchDir, dir, Cause::NoParent);
  // create_directory also returns false for a directory that is already there, so the second look
  // accepts one made by another process in between.
  if (!fs::create_directory(dir, ec) && !fs::is_directory(dir)) {
    // A denial passes an empty system text, which selects the fixed wording for the cause; other
    // errors carry the system's message.
    const bool denied = ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
                        ec == std::errc::read_only_file_system;
    throw WatchDirectoryMissing(watchDir, dir, Cause::NotMade, denied ? std::string() : ec.message());
  }
  return true;
}

RunControl::RunControl(CommandBridge& bridge, PollTimer& timer) : bridge_(bridge), timer_(timer) {}

RunControl::~RunControl() = default;

void RunControl::Claim(const std::string& watchDir) {
  // Cleared before the early return too, so the flag speaks for this call only.
  madeDirectory_ = false;
  if (lock_ && lock_->Dir() == watchDir && lock_->StillInPlace()) return;
  try {
    madeDirectory_ = MakeMissingWatchDirectory(watchDir);
  } catch (const WatchDirectoryMissing&) {
    bridge_.Log(std::string("Diretorio inexistente.....: ") + watchDir);
    throw;
  }
  if (madeDirectory_) bridge_.Log(std::string("Diretorio criado..........: ") + watchDir);
  try {
    HoldDirectory(watchDir);  // a directory that goes away later is taken again at the first cycle that finds it
  } catch (const platform::DirectoryLocked&) {
    throw WatchDirectoryInUse(watchDir);
  }
}

bool RunControl::Start(const std::string& watchDir) {
  Claim(watchDir);
  // On failure the lock stays held; the Stop that the caller then performs releases it.
  if (bridge_.Api().Kelunord_FI_AbrePortaSerial() != driver::kSuccess) return false;
  timer_.SetEnabled(true);
  if (companion_) companion_->RunStateChanged(true);
  return true;
}

void RunControl::Stop() {
  timer_.SetEnabled(false);
  if (companion_) companion_->RunStateChanged(false);
  bridge_.Api().Kelunord_FI_FechaPortaSerial();
  bridge_.RoomAhead().Drop();  // no file of a stopped monitor stays in the directory
  lock_.reset();
}

bool RunControl::HoldDirectory(const std::string& watchDir) {
  if (lock_ && lock_->Dir() == watchDir && lock_->StillInPlace()) return true;
  lock_.reset();
  bridge_.RoomAhead().Drop();  // made for the directory held until now
  try {
    lock_ = std::make_unique<platform::DirectoryLock>(watchDir);
  } catch (const platform::FileOpenError&) {
    return false;  // no directory (yet), or no lock file to be had there
  }
  platform::RemoveStaleTemporaries(watchDir);  // what a killed monitor left
  return true;
}

void RunControl::TimerSearchFileTimer(const std::string& watchDir) {
  // Off during the work, so ticks cannot overlap a long cycle; the next one comes a full interval
  // after this cycle ends.
  timer_.SetEnabled(false);
  try {
    // Serves only while the directory is this monitor's alone.
    if (HoldDirectory(watchDir)) bridge_.ProcessCommandFiles(watchDir);
  } catch (...) {
    // A cycle that fails (a vanished watch directory, another monitor that
    // took it meanwhile) ends quietly; the next tick tries again.
  }
  // Outside the try, so it gets its turn after a failed cycle too; it must not throw, because the
  // timer is enabled only afterwards.
  if (companion_) companion_->AfterCycle();  // answers its requests itself, failures included
  timer_.SetEnabled(true);
}

}  // namespace kelunord::bridge
