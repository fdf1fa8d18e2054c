/*
 * Answers a command file through Status.txt, whose reserved room is held in slot_ from Reserve
 * until Status publishes the line.
 */
#include "bridge/file_reply.h"

#include "bridge/UnitComandos.h"

namespace kelunord::bridge {

FileReplySink::FileReplySink(CommandBridge& bridge, std::string watchDir)
    : bridge_(bridge), watchDir_(std::move(watchDir)) {}

void FileReplySink::Reserve() {
  if (!slot_) slot_ = std::make_unique<platform::ReservedFile>(WatchPath(watchDir_, kStatusFile), kStatusRoom);
}

void FileReplySink::LegacyReturn() { bridge_.RewriteLegacyReturn(watchDir_); }

void FileReplySink::Status(const std::string& line, const DispatchResult*) {
  Reserve();
  // slot_ is empty from here on even if Publish throws, so a later answer reserves anew.
  std::unique_ptr<platform::ReservedFile> slot = std::move(slot_);  // one answer per room
  slot->Publish(line + "\r\n");
}

}  // namespace kelunord::bridge
