#include "http/handoff/bridge_executor.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "bridge/UnitComandos.h"
#include "bridge/command_table.h"
#include "bridge/reply_sink.h"
#include "bridge/witness_table.h"
#include "driver/driver_ini.h"
#include "driver/driver_path.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/own_file.h"
#include "platform/paths.h"
#include "platform/random_name.h"

namespace kelunord::http {
namespace {

// Less than a block free: no file gets written there.
constexpr std::uintmax_t kDiskFullBelowBytes = 4096;

// Whether the volume of the return file has no room left for the driver to
// write it: what the driver itself tells nobody but its standard error.
bool NoRoomFor(const std::string& path) {
  std::error_code ec;
  const std::filesystem::space_info room = std::filesystem::space(platform::ToHostPath(path).parent_path(), ec);
  return !ec && room.available < kDiskFullBelowBytes;
}

// The return file, read as the command files are (never through a link, never
// from a FIFO or device, never more than kMaxReturnBytes) and only when it is
// the monitor's own: nothing another user put or changed there is believed.
// Nullopt with the reason in `error` when it cannot be read.
std::optional<std::string> ReadReturnFile(const std::string& path, std::string& error) {
  try {
    return platform::ReadOwnFile(path, kMaxReturnBytes);
  } catch (const platform::FileNotRegular&) {
    error = "o arquivo de retorno não é um arquivo comum";
  } catch (const platform::NotOwnFile&) {
    error = "o arquivo de retorno não é do monitor (outro dono, outro nome ou gravável por outros)";
  } catch (const platform::FileTooLarge&) {
    error = "o arquivo de retorno passa de " + std::to_string(kMaxReturnBytes >> 20) + " MiB";
  } catch (const platform::FileOpenError&) {
    error = NoRoomFor(path) ? "o driver não deixou arquivo de retorno: disco cheio" : "o driver não deixou arquivo de retorno";
  } catch (const std::exception&) {
    error = "não foi possível ler o arquivo de retorno";
  }
  return std::nullopt;
}

// One return file: the bare name the driver is handed and the path where the
// driver writes it (its Path directory, as its INI file says).
struct ReturnFile {
  std::string name;
  std::string path;
};

// A new return file for one request, its name unknown to anybody before.
// Throws RequestNotRun when none can be named (the driver is not called).
ReturnFile NewReturnFile(driver::DriverPath& driverPath) {
  std::string dir;
  try {
    dir = driverPath.Get();
  } catch (const std::exception&) {
    throw RequestNotRun("não foi possível ler a pasta do driver no seu arquivo INI");
  }
  if (dir.empty()) dir = "C:\\";  // the driver's default, as the watch directory's
  ReturnFile file;
  try {
    file.name = kHttpReturnPrefix + platform::RandomHex(kHttpReturnDigits) + ".txt";
  } catch (const std::exception&) {
    throw RequestNotRun("o sistema não deu um nome aleatório para o arquivo de retorno");
  }
  file.path = dir + "\\" + file.name;
  if (file.path.size() >= kDriverPathRoom)
    throw RequestNotRun("a pasta do driver tem um caminho longo demais para o arquivo de retorno");
  return file;
}

// Keeps the answer instead of writing Status.txt. Its room is a return file
// of its own, named before the first driver call; the driver is not called
// when none can be named.
class HttpReplySink : public bridge::ReplySink {
 public:
  HttpReplySink(bridge::CommandBridge& bridge, driver::DriverPath& driverPath)
      : bridge_(bridge), driverPath_(driverPath) {}
  ~HttpReplySink() override {
    if (!file_.path.empty()) platform::DeleteFileAt(file_.path);
  }
  void Reserve() override {
    if (!file_.path.empty()) return;
    ReturnFile file = NewReturnFile(driverPath_);
    bridge_.SetReturnFileName(file.name);
    file_ = std::move(file);
  }
  void LegacyReturn() override {
    if (auto bytes = ReadReturnFile(file_.path, returnError_)) {
      legacyReturn_ = bridge::LegacyReturnText(*bytes);
      legacyDone_ = true;
    }
  }
  void Status(const std::string& line, const bridge::DispatchResult* result) override {
    line_ = line;
    result_ = result ? result->result : -1;
    ok_ = result && result->result == driver::kSuccess;
    if (result) called_ = true;
  }
  const std::string& ReturnPath() const { return file_.path; }

  std::string line_;
  int32_t result_ = -1;
  bool ok_ = false;
  bool called_ = false;  // the driver ran a command of this request
  bool legacyDone_ = false;
  std::string legacyReturn_;
  std::string returnError_;

 private:
  bridge::CommandBridge& bridge_;
  driver::DriverPath& driverPath_;
  ReturnFile file_;
};

// The lines of a return file (CR LF or LF ends; none after the last line).
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

Executor BridgeExecutor(bridge::CommandBridge& bridge) {
  auto driverPath = std::make_shared<driver::DriverPath>(driver::DriverIniPath());
  return [&bridge, driverPath](const BridgeRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    HttpReplySink sink(bridge, *driverPath);
    auto fill = [&request](bridge::TComando& cmd) {
      cmd.Numero = request.number;
      for (size_t i = 0; i < request.params.size() && i < bridge::kParsedParams; ++i) cmd.P[i] = request.params[i];
      return static_cast<int>(request.params.size());
    };
    std::string afterCall;
    try {
      bridge.Run(bridge::Transport::Http, request.legacy, fill, sink,
                 request.queued == std::chrono::steady_clock::time_point{} ? start : request.queued);
    } catch (const std::exception&) {
      if (!sink.called_) throw;  // nothing ran: the caller says why
      // A later step of a request that already called the driver: its outcome stands.
      afterCall = "falha depois da chamada ao driver";
    }

    BridgeOutcome outcome;
    outcome.ok = sink.ok_;
    outcome.result = sink.result_;
    outcome.statusLine = sink.line_;
    if (const bridge::CommandRow* row = bridge::FindCommandRow(bridge.Comando().Numero))
      outcome.function = std::string(row->name);
    if (request.legacy) {
      // One line with no line end; an empty one is no line at all.
      if (sink.legacyDone_ && !sink.legacyReturn_.empty()) outcome.returnLines = {sink.legacyReturn_};
      outcome.returnError = sink.returnError_;
    } else if (sink.called_) {
      std::string error;
      if (auto bytes = ReadReturnFile(sink.ReturnPath(), error)) {
        outcome.returnLines = Lines(*bytes);
      } else if (outcome.ok || NoRoomFor(sink.ReturnPath())) {
        // A failed call leaves no return file, as a file client finds none;
        // but one that failed for want of room says so.
        outcome.returnError = error;
      }
    }
    if (!afterCall.empty()) outcome.returnError = afterCall;
    outcome.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return outcome;
  };
}

WitnessHooks BridgeWitnessHooks(bridge::CommandBridge& bridge) {
  WitnessHooks hooks;
  // A driver set to answer into its return file writes there: one of the HTTP kind.
  auto aimReturn = [&bridge, driverPath = std::make_shared<driver::DriverPath>(driver::DriverIniPath())] {
    const ReturnFile file = NewReturnFile(*driverPath);
    bridge.SetReturnFileName(file.name);
    return file.path;
  };
  hooks.read = [&bridge, aimReturn](int32_t number) -> std::string {
    if (!bridge::FindWitnessRow(number)) return {};
    const std::string path = aimReturn();
    // Each query's answer alone: the file is emptied before the next one.
    auto reading = bridge::ReadWitnesses(bridge.Api(), number, [&path] {
      std::string error;
      auto bytes = ReadReturnFile(path, error);
      platform::DeleteFileAt(path);
      return bytes ? *bytes : std::string();
    });
    platform::DeleteFileAt(path);
    if (!reading) return {};
    return nlohmann::json(*reading).dump();
  };
  hooks.statusLine = [&bridge, aimReturn] {
    const std::string path = aimReturn();
    const std::array<int32_t, 4> v = bridge.QueryStatus();
    platform::DeleteFileAt(path);
    return bridge::StatusLine(driver::kSuccess, false, bridge.Flags().extendedStatus, v);
  };
  hooks.log = [&bridge](const std::string& line) { bridge.LogAside(line); };  // also from the server's threads
  return hooks;
}

}  // namespace kelunord::http
