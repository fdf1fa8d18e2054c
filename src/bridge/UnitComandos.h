#pragma once
// The command bridge: finds and reads command files, parses and dispatches the
// request, and answers through the reply files.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bridge/TComando.h"
#include "bridge/activity_log.h"
#include "bridge/bridge_metrics.h"
#include "bridge/file_reply.h"
#include "bridge/repeat_filter.h"
#include "bridge/reply_sink.h"
#include "bridge/request_report.h"
#include "driver/UnitDeclaracoes.h"

namespace kelunord::bridge {

inline constexpr const char* kCurrentCommandFile = "Zarovi32.cmd";
inline constexpr const char* kLegacyCommandFile = "Rerivu.cmd";
inline constexpr const char* kStatusFile = "Status.txt";
inline constexpr const char* kReturnFile = "Retorno.txt";
inline constexpr const char* kLegacyReturnTmp = "retorno.tmp";
inline constexpr const char* kLegacyReturnFile = "retorno.txt";

// A command file larger than this is never read into memory: it is removed
// unexecuted and answered with the failure reply.
inline constexpr size_t kMaxRequestBytes = 1 << 20;
// A command file read where no writer can be excluded (see SharedRead) is
// taken only once it has kept still this long: a slow writer that pauses for
// less between its writes is never read half-written.
inline constexpr std::chrono::milliseconds kUnguardedSettleTime{250};
// Room reserved for Status.txt before a driver call: the longest line (four
// values of eleven characters, three commas, CR LF) fits.
inline constexpr size_t kStatusRoom = 64;

struct BridgeFlags {
  bool logEnabled = false;      // copy of the ArqLog setting; gates every log line
  bool legacyMode = false;      // the request in progress came from Rerivu.cmd
  bool extendedStatus = false;  // replies carry four status values (set by command 131)
};

// The one line of Status.txt (without CR LF) for a dispatched request.
std::string StatusLine(int32_t result, bool legacyMode, bool extendedStatus,
                       const std::array<int32_t, 4>& values);

// The legacy retorno.txt made of the driver's retorno.tmp: the lines joined
// with nothing between them, every "," removed.
std::string LegacyReturnText(const std::string& tmpBytes);

class CommandBridge {
 public:
  using Clock = RepeatFilter::Clock;

  CommandBridge(const driver::DriverApi& api, ActivityLog log);

  TComando& Comando() { return cmd_; }
  BridgeFlags& Flags() { return flags_; }
  const driver::DriverApi& Api() const { return api_; }

  // One job cycle's work: the current command file, then the legacy one.
  // Both handlers catch their own failures.
  void ProcessCommandFiles(const std::string& watchDir);

  void HandleCurrentRequest(const std::string& watchDir);
  void HandleLegacyRequest(const std::string& watchDir);

  // Names the driver's return file. The text stays in storage of the bridge,
  // so a driver that keeps the pointer reads a live name.
  void SetReturnFileName(const std::string& name);

  // Puts a request into the command (`fill` sets it and gives its field
  // count), translates a legacy one and dispatches it, answering into sink;
  // then counts it and tells the observer, once, whichever transport brought
  // it and whether it threw. `since`: when the request reached the bridge,
  // for its round trip. Throws when the request fails (a number that does not
  // convert, a refused legacy request, a reply that cannot be given).
  using Fill = std::function<int(TComando&)>;
  RequestReport Run(Transport transport, bool legacy, const Fill& fill, ReplySink& sink,
                    std::chrono::steady_clock::time_point since);
  // Run for one command-file text (a legacy one with its two framing characters).
  RequestReport RunRequest(std::string text, bool legacy, ReplySink& sink,
                           std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());

  // The printer's status values now (four with the extended status, else
  // three and a 0); the query's own result is ignored.
  std::array<int32_t, 4> QueryStatus() const;

  // Calls the row of the command number and queries the status after a
  // success; writes nothing. No row: result -1 and no call. Throws when an
  // integer argument does not convert (the function is then not called).
  DispatchResult Execute();
  // Reserves the answer, executes the command and answers into sink; returns
  // the driver's result code.
  int32_t Dispatch(ReplySink& sink);
  // The same, answering in the watch directory's Status.txt.
  int32_t Dispatch(const std::string& watchDir);
  // Turns the driver's retorno.tmp into retorno.txt; a failure is logged (COD004).
  void RewriteLegacyReturn(const std::string& watchDir);

  void Log(const std::string& line) const {
    if (flags_.logEnabled && !quiet_) log_.Write(line);
  }
  // A line of no request's entry (the HTTP side's, from any thread): never
  // kept quiet with a repeated failure.
  void LogAside(const std::string& line) const {
    if (flags_.logEnabled) log_.Write(line);
  }
  void SetClock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }
  // Told of every request run (see Run); on the bridge's thread.
  void SetRequestObserver(RequestObserver observer) { observer_ = std::move(observer); }
  // Runs before every command-table function reaches the driver; a throw
  // keeps the call from being made (the request then fails as unrun).
  void SetBeforeCall(std::function<void()> hook) { beforeCall_ = std::move(hook); }
  // While it answers true, command files stay in the watch directory unread,
  // for a later cycle: a request that may not reach the printer yet is not
  // taken (and lost) but waits, as it would for a busy monitor.
  void SetHoldFiles(std::function<bool()> hold) { holdFiles_ = std::move(hold); }
  // The counters of this bridge's work, for the metrics page.
  BridgeMetrics& Metrics() { return metrics_; }
  // The next Status.txt's room, made ahead; dropped when the directory is left.
  StatusRoomAhead& RoomAhead() { return roomAhead_; }

 private:
  struct CommandFileState {
    RepeatFilter repeats;
    std::optional<platform::FileStamp> seen;  // at the last cycle that found the file
    Clock::time_point seenSince{};            // when that stamp was first seen
  };

  void HandleRequest(const std::string& watchDir, bool legacy);
  // Reads, logs and deletes a command file. Empty when the file was empty,
  // unreadable, oversized (then answered with the failure reply) or not
  // deleted. Throws when the file could not be opened at all.
  std::string ReadCommandFile(const std::string& watchDir, const char* name, CommandFileState& state,
                              ReplySink& sink);
  // Takes the answer's room before the command file is deleted; false (the
  // entry logged with COD005) when there is none.
  bool Reserve(ReplySink& sink, const std::string& entry, CommandFileState& state, const platform::FileStamp& stamp);
  // Writes an intake entry, or keeps it quiet when it repeats a failure.
  void LogIntake(const std::string& entry, CommandFileState& state, const platform::FileStamp& stamp, int failure);

  const driver::DriverApi& api_;
  ActivityLog log_;
  TComando cmd_;
  BridgeFlags flags_;
  bool quiet_ = false;  // the request in progress repeats a failure already logged
  std::array<char, 261> returnFileName_{};
  CommandFileState current_, legacy_;
  std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
  RequestObserver observer_;
  std::function<void()> beforeCall_;
  std::function<bool()> holdFiles_;
  BridgeMetrics metrics_;
  std::optional<int32_t> dispatched_;  // the result of the request in progress, once answered
  int32_t status1_ = 0;                // status value 1 after its last call
  StatusRoomAhead roomAhead_;
};

// Path of a bridge file: the directory text as stored, a backslash, the name.
inline std::string WatchPath(const std::string& watchDir, const std::string& name) {
  return watchDir + "\\" + name;
}

}  // namespace kelunord::bridge
