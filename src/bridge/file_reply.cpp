#include "bridge/file_reply.h"

#include "bridge/UnitComandos.h"
#include "platform/files.h"

namespace kelunord::bridge {

std::unique_ptr<platform::ReservedFile> StatusRoomAhead::Take(const std::string& watchDir) {
  std::unique_ptr<platform::ReservedFile> room;
  {
    std::lock_guard lock(mutex_);
    room = std::move(room_);
    if (dir_ != watchDir) room.reset();  // never an answer into a directory left behind
  }
  return room;
}

void StatusRoomAhead::Prepare(const std::string& watchDir) {
  std::unique_ptr<platform::ReservedFile> room;
  try {
    room = std::make_unique<platform::ReservedFile>(WatchPath(watchDir, kStatusFile), kStatusRoom);
  } catch (const platform::FileOpenError&) {
    return;  // the next request's own Reserve reports it
  } catch (const platform::FileIoError&) {
    return;
  }
  std::unique_ptr<platform::ReservedFile> old;  // removed outside the lock
  std::lock_guard lock(mutex_);
  old = std::move(room_);
  room_ = std::move(room);
  dir_ = watchDir;
}

void StatusRoomAhead::Drop() {
  std::unique_ptr<platform::ReservedFile> old;
  std::lock_guard lock(mutex_);
  old = std::move(room_);
}

FileReplySink::FileReplySink(CommandBridge& bridge, std::string watchDir)
    : bridge_(bridge), watchDir_(std::move(watchDir)) {}

void FileReplySink::Reserve() {
  if (!slot_) slot_ = bridge_.RoomAhead().Take(watchDir_);
  if (!slot_) slot_ = std::make_unique<platform::ReservedFile>(WatchPath(watchDir_, kStatusFile), kStatusRoom);
}

void FileReplySink::LegacyReturn() { bridge_.RewriteLegacyReturn(watchDir_); }

void FileReplySink::Status(const std::string& line, const DispatchResult*) {
  Reserve();
  std::unique_ptr<platform::ReservedFile> slot = std::move(slot_);  // one answer per room
  slot->Publish(line + "\r\n");
  bridge_.RoomAhead().Prepare(watchDir_);  // after the answer: the client is not kept waiting for it
}

}  // namespace kelunord::bridge
