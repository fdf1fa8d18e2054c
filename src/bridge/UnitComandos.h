#pragma once
// The command bridge: finds and reads command files, parses and dispatches the
// request, and answers through the reply files.
#include <array>
#include <cstdint>
#include <string>

#include "bridge/TComando.h"
#include "bridge/activity_log.h"
#include "driver/UnitDeclaracoes.h"

namespace kelunord::bridge {

inline constexpr const char* kCurrentCommandFile = "Zarovi32.cmd";
inline constexpr const char* kLegacyCommandFile = "Rerivu.cmd";

struct BridgeFlags {
  bool logEnabled = false;      // copy of the ArqLog setting; gates every log line
  bool legacyMode = false;      // the request in progress came from Rerivu.cmd
  bool extendedStatus = false;  // replies carry four status values (set by command 131)
};

// The one line of Status.txt (without CR LF) for a dispatched request.
std::string StatusLine(int32_t result, bool legacyMode, bool extendedStatus,
                       const std::array<int32_t, 4>& values);

class CommandBridge {
 public:
  CommandBridge(const driver::DriverApi& api, ActivityLog log);

  TComando& Comando() { return cmd_; }
  BridgeFlags& Flags() { return flags_; }
  const driver::DriverApi& Api() const { return api_; }

  // One job cycle's work: the current command file, then the legacy one.
  // Both handlers catch their own failures.
  void ProcessCommandFiles(const std::string& watchDir);

  void HandleCurrentRequest(const std::string& watchDir);
  void HandleLegacyRequest(const std::string& watchDir);

  // Reads, logs and deletes a command file (name with a leading backslash).
  // Empty when the file was empty, unreadable or not deleted. Throws when the
  // file could not be opened at all.
  std::string ReadCommandFile(const std::string& watchDir, const std::string& name);

  // Calls the row of the command number and writes the status reply; returns
  // the driver's result code (-1 for an unassigned command). Throws when an
  // integer argument does not convert or a reply cannot be written.
  int32_t Dispatch(const std::string& watchDir);
  void WriteStatusReply(int32_t result, const std::string& watchDir);
  // Writes Status.txt with one line (CR LF appended).
  void WriteStatusFile(const std::string& watchDir, const std::string& line);
  void RewriteLegacyReturn(const std::string& watchDir);

  void Log(const std::string& line) const {
    if (flags_.logEnabled) log_.Write(line);
  }

 private:
  const driver::DriverApi& api_;
  ActivityLog log_;
  TComando cmd_;
  BridgeFlags flags_;
};

// Path of a bridge file: the directory text as stored, a backslash, the name.
inline std::string WatchPath(const std::string& watchDir, const std::string& name) {
  return watchDir + "\\" + name;
}

}  // namespace kelunord::bridge
