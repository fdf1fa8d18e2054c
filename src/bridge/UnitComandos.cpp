#include "bridge/UnitComandos.h"

#include <cstring>
#include <exception>
#include <stdexcept>

#include "bridge/command_table.h"
#include "bridge/file_reply.h"
#include "bridge/legacy_translation.h"
#include "bridge/request_parser.h"
#include "bridge/status_table.h"
#include "platform/files.h"
#include "platform/publish.h"

namespace kelunord::bridge {
namespace {

// Kinds of intake failure, told apart by the repeat filter.
enum Failure { kOpenFailed = 1, kReadFailed, kNotDeleted, kNoRoom };

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ThreeDigits(int32_t v) {
  std::string s = "000" + std::to_string(v);
  return s.substr(s.size() - 3);
}

// The intake could not open the command file: the handler logs its own line.
struct IntakeOpenFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

std::string StatusLine(int32_t result, bool legacyMode, bool extendedStatus,
                       const std::array<int32_t, 4>& values) {
  if (result != driver::kSuccess) return legacyMode ? "006016000" : "0,0,0";
  const size_t count = extendedStatus ? 4 : 3;
  std::string line;
  for (size_t i = 0; i < count; ++i) {
    if (legacyMode) {
      line += ThreeDigits(values[i]);
    } else {
      if (i) line += ",";
      line += std::to_string(values[i]);
    }
  }
  return line;
}

std::string LegacyReturnText(const std::string& tmpBytes) {
  std::string text = JoinTextLines(tmpBytes, "");
  std::erase(text, ',');
  return text;
}

CommandBridge::CommandBridge(const driver::DriverApi& api, ActivityLog log) : api_(api), log_(std::move(log)) {}

void CommandBridge::ProcessCommandFiles(const std::string& watchDir) {
  if (holdFiles_ && holdFiles_()) return;
  if (platform::FileExists(WatchPath(watchDir, kCurrentCommandFile))) HandleCurrentRequest(watchDir);
  else current_ = {};
  if (platform::FileExists(WatchPath(watchDir, kLegacyCommandFile))) HandleLegacyRequest(watchDir);
  else legacy_ = {};
}

void CommandBridge::HandleCurrentRequest(const std::string& watchDir) { HandleRequest(watchDir, false); }

void CommandBridge::HandleLegacyRequest(const std::string& watchDir) { HandleRequest(watchDir, true); }

void CommandBridge::HandleRequest(const std::string& watchDir, bool legacy) {
  quiet_ = false;
  const auto start = std::chrono::steady_clock::now();
  FileReplySink sink(*this, watchDir);
  try {
    SetReturnFileName(legacy ? "Retorno.tmp" : "Retorno.txt");
    flags_.legacyMode = legacy;
    std::string text = ReadCommandFile(watchDir, legacy ? kLegacyCommandFile : kCurrentCommandFile,
                                       legacy ? legacy_ : current_, sink);
    if (!text.empty()) RunRequest(std::move(text), legacy, sink, start);  // taken out of the directory: reported
  } catch (const std::exception&) {
    if (!quiet_) metrics_.CountFailure(legacy ? LogCode::Cod002 : LogCode::Cod003);
    Log(legacy ? logtext::kCod002 : logtext::kCod003);  // the request is dropped; the client finds no reply
  }
  quiet_ = false;
}

void CommandBridge::SetReturnFileName(const std::string& name) {
  if (name.size() >= returnFileName_.size()) throw std::length_error("return file name too long: " + name);
  std::memcpy(returnFileName_.data(), name.c_str(), name.size() + 1);
  api_.Kelunord_FI_SetReturnFileName(returnFileName_.data());
}

RequestReport CommandBridge::RunRequest(std::string text, bool legacy, ReplySink& sink,
                                        std::chrono::steady_clock::time_point since) {
  if (legacy) text = text.size() <= 2 ? std::string() : text.substr(2);  // the two framing characters
  return Run(legacy ? Transport::Legacy : Transport::File, legacy,
             [&text](TComando& cmd) { return ParseRequest(text, cmd); }, sink, since);
}

RequestReport CommandBridge::Run(Transport transport, bool legacy, const Fill& fill, ReplySink& sink,
                                 std::chrono::steady_clock::time_point since) {
  const auto start = std::chrono::steady_clock::now();
  flags_.legacyMode = legacy;
  dispatched_.reset();
  cmd_.ClearParams();
  RequestReport report;
  report.transport = transport;
  // Counted and told whether it ran or threw: every request once.
  auto tell = [&] {
    const auto now = std::chrono::steady_clock::now();
    report.ms = std::chrono::duration<double, std::milli>(now - start).count();
    report.dispatched = dispatched_.has_value();
    report.number = cmd_.Numero;
    if (dispatched_) {
      report.driverResult = *dispatched_;
      report.result = *dispatched_ == driver::kSuccess ? RequestResult::Ok : RequestResult::Failed;
      report.refused = *dispatched_ == driver::kSuccess && status1_ == kStatusRefused;
      if (const CommandRow* row = FindCommandRow(cmd_.Numero)) report.function = row->name;
    }
    metrics_.CountRequest(transport, report.result, std::chrono::duration<double>(now - since).count());
    if (observer_) observer_(report);
  };
  try {
    const int fieldCount = fill(cmd_);
    if (legacy)
      TranslateLegacy(*this, sink, fieldCount);
    else
      Dispatch(sink);
  } catch (...) {
    tell();
    throw;
  }
  tell();
  return report;
}

std::string CommandBridge::ReadCommandFile(const std::string& watchDir, const char* name, CommandFileState& state,
                                           ReplySink& sink) {
  cmd_.ClearParams();
  const std::string path = WatchPath(watchDir, name);
  const std::optional<platform::FileStamp> stamp = platform::StampOf(path);
  if (!stamp) {
    state = {};  // gone, or not an ordinary file: not there
    return {};
  }
  const Clock::time_point now = clock_();
  if (state.seen != stamp) {
    state.seen = stamp;
    state.seenSince = now;
  }
  platform::DeleteFileAt(WatchPath(watchDir, kStatusFile));
  platform::DeleteFileAt(WatchPath(watchDir, kReturnFile));
  // The entry is logged whole at the end, so a repeated failure can be kept
  // quiet. The file's date (a look-up and a time-zone conversion) only when
  // the log is on: nothing else reads it.
  std::string entry = logtext::kAbrindo + Quoted(name) + "\r\n" + logtext::kDataHora +
                      Quoted(flags_.logEnabled ? platform::FileModifiedText(path) : std::string()) + "\r\n";
  const std::string failed = std::string(logtext::kCod001) + "\r\n" + logtext::kSeparador + "\r\n";
  platform::SharedRead read;
  try {
    read = platform::ReadFileShared(path, kMaxRequestBytes);
  } catch (const platform::FileNotRegular&) {
    state = {};  // swapped for a symlink, FIFO or device since the look: not there
    return {};
  } catch (const platform::FileTooLarge& e) {
    entry += logtext::kMuitoGrande + std::to_string(e.size) + "\r\n";
    if (!Reserve(sink, entry, state, *stamp)) return {};
    if (!platform::DeleteFileAt(path)) {
      LogIntake(entry + logtext::kDeletadoNao + "\r\n" + logtext::kSeparador + "\r\n", state, *stamp, kNotDeleted);
      return {};
    }
    LogIntake(entry + logtext::kDeletadoSim + "\r\n" + logtext::kSeparador + "\r\n", state, *stamp, 0);
    sink.Status(StatusLine(-1, flags_.legacyMode, flags_.extendedStatus, {}), nullptr);
    return {};
  } catch (const platform::FileOpenError&) {
    LogIntake(entry + failed, state, *stamp, kOpenFailed);
    throw IntakeOpenFailed(path);  // never opened: the caller logs its own line; the file stays for the next cycle
  } catch (const platform::FileIoError&) {
    LogIntake(entry + failed, state, *stamp, kReadFailed);
    return {};  // opened but not read whole: dropped now, read again next cycle
  }
  // Nothing told whether a writer is still at it: only a file that kept still
  // for the settle time, and through the read, is taken.
  if (!read.writersExcluded && (now - state.seenSince < kUnguardedSettleTime || platform::StampOf(path) != stamp))
    return {};
  std::string text = ToRequestText(read.bytes);
  entry += logtext::kConteudo + Quoted(text) + "\r\n";
  if (!Reserve(sink, entry, state, *stamp)) return {};
  if (!platform::TakeFileRead(path, read)) {
    LogIntake(entry + logtext::kDeletadoNao + "\r\n" + logtext::kSeparador + "\r\n", state, *stamp, kNotDeleted);
    return {};  // not removed, or another file now: run, it could run twice or unread
  }
  LogIntake(entry + logtext::kDeletadoSim + "\r\n" + logtext::kSeparador + "\r\n", state, *stamp, 0);
  return text;
}

bool CommandBridge::Reserve(ReplySink& sink, const std::string& entry, CommandFileState& state,
                            const platform::FileStamp& stamp) {
  try {
    sink.Reserve();
    return true;
  } catch (const std::exception& e) {
    // No room for the answer: the request stays, unexecuted, for a later cycle.
    const bool full = dynamic_cast<const platform::DiskFullError*>(&e) != nullptr;
    LogIntake(entry + logtext::kCod005 + (full ? logtext::kDiscoCheio : "") + "\r\n" + logtext::kSeparador + "\r\n",
              state, stamp, kNoRoom);
    return false;
  }
}

void CommandBridge::LogIntake(const std::string& entry, CommandFileState& state, const platform::FileStamp& stamp,
                              int failure) {
  std::string text = entry.substr(0, entry.size() - 2);  // Write adds the last CR LF
  if (failure == 0) {
    state.repeats.Reset();
  } else if (std::optional<uint64_t> kept = state.repeats.Admit({stamp, failure}, clock_()); !kept) {
    quiet_ = true;  // the handler's own line too
    return;
  } else if (*kept > 0) {
    text = logtext::kRepetidas + std::to_string(*kept) + "\r\n" + text;
  }
  if (failure == kOpenFailed || failure == kReadFailed) metrics_.CountFailure(LogCode::Cod001);
  if (failure == kNoRoom) metrics_.CountFailure(LogCode::Cod005);
  Log(text);
}

DispatchResult CommandBridge::Execute() {
  DispatchResult r;
  const CommandRow* row = FindCommandRow(cmd_.Numero);
  if (!row) return r;
  if (beforeCall_) beforeCall_();
  if (row->function == driver::DriverFnId::Kelunord_FI_HabilitaDesabilitaRetornoEstendidoMFD)
    flags_.extendedStatus = cmd_.Param(1) == "1";  // whole text: "01" or " 1" clear it
  r.result = row->invoke(api_, cmd_);
  if (r.result == driver::kSuccess) r.values = QueryStatus();
  return r;
}

std::array<int32_t, 4> CommandBridge::QueryStatus() const {
  // The query's own result is ignored: the values are reported as it left them.
  std::array<int32_t, 4> v{};
  if (flags_.extendedStatus && api_.Kelunord_FI_RetornoImpressoraMFD)
    api_.Kelunord_FI_RetornoImpressoraMFD(&v[0], &v[1], &v[2], &v[3]);
  else if (api_.Kelunord_FI_RetornoImpressora)
    api_.Kelunord_FI_RetornoImpressora(&v[0], &v[1], &v[2]);
  return v;
}

int32_t CommandBridge::Dispatch(ReplySink& sink) {
  sink.Reserve();
  const auto start = std::chrono::steady_clock::now();
  const DispatchResult r = Execute();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  dispatched_ = r.result;  // a number with no function counts as a failure, as its answer says
  status1_ = r.values[0];
  if (FindCommandRow(cmd_.Numero)) metrics_.CountDriverCall(r.result, ms / 1000, r.values, flags_.extendedStatus ? 4 : 3);
  // A legacy client reads retorno.txt as soon as Status.txt appears, so the
  // return values are in place before the status that announces them.
  if (r.result == driver::kSuccess && flags_.legacyMode) sink.LegacyReturn();
  sink.Status(StatusLine(r.result, flags_.legacyMode, flags_.extendedStatus, r.values), &r);
  return r.result;
}

int32_t CommandBridge::Dispatch(const std::string& watchDir) {
  FileReplySink sink(*this, watchDir);
  return Dispatch(sink);
}

void CommandBridge::RewriteLegacyReturn(const std::string& watchDir) {
  try {
    platform::DeleteFileAt(WatchPath(watchDir, kLegacyReturnFile));
    const std::string text =
        LegacyReturnText(platform::ReadRegularFile(WatchPath(watchDir, kLegacyReturnTmp), kMaxRequestBytes));
    platform::WriteFileReplacing(WatchPath(watchDir, kLegacyReturnFile), text);
    if (!platform::DeleteFileAt(WatchPath(watchDir, kLegacyReturnTmp)))
      throw platform::FileIoError("cannot delete " + WatchPath(watchDir, kLegacyReturnTmp));
  } catch (const platform::DiskFullError&) {
    metrics_.CountFailure(LogCode::Cod004);
    Log(logtext::kCod004);  // Status.txt stays valid
    Log(std::string("retorno.txt") + logtext::kDiscoCheio);
  } catch (const std::exception&) {
    metrics_.CountFailure(LogCode::Cod004);
    Log(logtext::kCod004);  // Status.txt stays valid
  }
}

}  // namespace kelunord::bridge
