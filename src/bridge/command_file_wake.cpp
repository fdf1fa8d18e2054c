/*
 * Reduces the directory watch's changes to one answer, whether a job cycle should run now, and
 * re-arms a lost watch through Follow.
 */
#include "bridge/command_file_wake.h"

#include "bridge/UnitComandos.h"
#include "platform/case_insensitive.h"
#include "platform/dir_watch.h"
#include "platform/paths.h"

namespace kelunord::bridge {

CommandFileWake::CommandFileWake() : watch_(std::make_unique<platform::DirectoryWatch>()) {}

// Defined here because the unique_ptr needs DirectoryWatch complete, and the header only declares
// it.
CommandFileWake::~CommandFileWake() = default;

bool CommandFileWake::Follow(const std::string& watchDir) {
  try {
    return watch_->Watch(platform::ToHostPath(watchDir)) == platform::DirectoryWatch::Arm::Armed;
  } catch (const std::exception&) {
    return false;  // a Path that does not map: the timer's cycles meet the same fault
  }
}

bool CommandFileWake::Watching() const { return watch_->Armed(); }

intptr_t CommandFileWake::WaitHandle() const { return watch_->WaitHandle(); }

bool CommandFileWake::Take(const std::string& watchDir) {
  platform::DirectoryWatch::Changes changes = watch_->Take();
  // An overflow means names were dropped, and a command file may be among them.
  bool wake = changes.overflow;
  for (const std::string& name : changes.appeared)
    wake = wake || platform::EqualsIgnoringAsciiCase(name, kCurrentCommandFile) ||
           platform::EqualsIgnoringAsciiCase(name, kLegacyCommandFile);
  // When Follow arms nothing new, a lost watch alone gives no wake.
  if (changes.lost && Follow(watchDir)) wake = true;
  return wake;
}

}  // namespace kelunord::bridge
