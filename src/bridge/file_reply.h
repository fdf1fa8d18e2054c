#pragma once
// The answer of a command file: Status.txt in the watch directory, its room
// taken before the driver is called, and the legacy retorno.txt.
#include <memory>
#include <mutex>
#include <string>

#include "bridge/reply_sink.h"
#include "platform/reserved_file.h"

namespace kelunord::bridge {

class CommandBridge;

// The room of the next Status.txt, made as soon as an answer is published so
// that the next request does not wait for it. It only ever answers in the
// directory it was made in; a monitor killed while holding it leaves a
// temporary that the next one removes when it takes the directory.
class StatusRoomAhead {
 public:
  // The room made ahead in watchDir, or nullptr; one held for another
  // directory is removed.
  std::unique_ptr<platform::ReservedFile> Take(const std::string& watchDir);
  // Makes the room for the next answer in watchDir. When it cannot be had
  // (a full disk) there is none ahead: the next request takes its own and
  // meets that failure there, where it is logged.
  void Prepare(const std::string& watchDir);
  void Drop();  // removes its file: the directory is no longer served

 private:
  std::mutex mutex_;
  std::string dir_;
  std::unique_ptr<platform::ReservedFile> room_;
};

class FileReplySink : public ReplySink {
 public:
  FileReplySink(CommandBridge& bridge, std::string watchDir);
  // Takes the room of Status.txt unless it is already held. Throws
  // FileOpenError / FileIoError (a full disk, say).
  void Reserve() override;
  void LegacyReturn() override;
  void Status(const std::string& line, const DispatchResult* result) override;

 private:
  CommandBridge& bridge_;
  std::string watchDir_;
  std::unique_ptr<platform::ReservedFile> slot_;
};

}  // namespace kelunord::bridge
