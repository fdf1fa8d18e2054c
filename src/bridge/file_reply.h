#pragma once
// The answer of a command file: Status.txt in the watch directory, its room
// taken before the driver is called, and the legacy retorno.txt.
#include <memory>
#include <string>

#include "bridge/reply_sink.h"
#include "platform/reserved_file.h"

namespace kelunord::bridge {

class CommandBridge;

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
