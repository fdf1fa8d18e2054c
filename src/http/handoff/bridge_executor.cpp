#include "http/handoff/bridge_executor.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "bridge/UnitComandos.h"
#include "bridge/command_table.h"
#include "bridge/legacy_translation.h"
#include "bridge/reply_sink.h"
#include "bridge/witness_table.h"
#include "driver/driver_ini.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/own_file.h"
#include "platform/random_name.h"

namespace kelunord::http {
namespace {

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
    error = "o driver não deixou arquivo de retorno";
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
ReturnFile NewReturnFile() {
  std::string dir;
  try {
    dir = platform::ReadProfileString(driver::DriverIniPath(), driver::kIniSection, "Path").value_or("");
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

// Keeps the answer instead of writing Status.txt.
class HttpReplySink : public bridge::ReplySink {
 public:
  explicit HttpReplySink(std::string returnPath) : returnPath_(std::move(returnPath)) {}
  void Reserve() override {}
  void LegacyReturn() override {
    if (auto bytes = ReadReturnFile(returnPath_, returnError_)) {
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

  std::string line_;
  int32_t result_ = -1;
  bool ok_ = false;
  bool called_ = false;  // the driver ran a command of this request
  bool legacyDone_ = false;
  std::string legacyReturn_;
  std::string returnError_;

 private:
  std::string returnPath_;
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
  return [&bridge](const BridgeRequest& request) {
    const ReturnFile file = NewReturnFile();
    const std::string& returnPath = file.path;
    bridge.SetReturnFileName(file.name);
    HttpReplySink sink(returnPath);
    bridge::TComando& cmd = bridge.Comando();
    bridge.Flags().legacyMode = request.legacy;
    cmd.ClearParams();
    cmd.Numero = request.number;
    for (size_t i = 0; i < request.params.size() && i < bridge::kParsedParams; ++i) cmd.P[i] = request.params[i];
    std::string afterCall;
    try {
      if (request.legacy)
        bridge::TranslateLegacy(bridge, sink, static_cast<int>(request.params.size()));
      else
        bridge.Dispatch(sink);
    } catch (const std::exception&) {
      if (!sink.called_) throw;  // nothing ran: the caller says why
      // A later step of a request that already called the driver: its outcome stands.
      afterCall = "falha depois da chamada ao driver";
    }

    BridgeOutcome outcome;
    outcome.ok = sink.ok_;
    outcome.result = sink.result_;
    outcome.statusLine = sink.line_;
    if (const bridge::CommandRow* row = bridge::FindCommandRow(cmd.Numero)) outcome.function = std::string(row->name);
    if (request.legacy) {
      // One line with no line end; an empty one is no line at all.
      if (sink.legacyDone_ && !sink.legacyReturn_.empty()) outcome.returnLines = {sink.legacyReturn_};
      outcome.returnError = sink.returnError_;
    } else if (sink.called_) {
      std::string error;
      if (auto bytes = ReadReturnFile(returnPath, error)) {
        outcome.returnLines = Lines(*bytes);
      } else if (outcome.ok) {
        outcome.returnError = error;  // a failed call leaves no return file, as a file client finds none
      }
    }
    if (!afterCall.empty()) outcome.returnError = afterCall;
    platform::DeleteFileAt(returnPath);
    return outcome;
  };
}

WitnessHooks BridgeWitnessHooks(bridge::CommandBridge& bridge) {
  WitnessHooks hooks;
  // A driver set to answer into its return file writes there: one of the HTTP kind.
  auto aimReturn = [&bridge] {
    const ReturnFile file = NewReturnFile();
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
    std::array<int32_t, 4> v{};
    const bool extended = bridge.Flags().extendedStatus;
    const driver::DriverApi& api = bridge.Api();
    if (extended && api.Kelunord_FI_RetornoImpressoraMFD)
      api.Kelunord_FI_RetornoImpressoraMFD(&v[0], &v[1], &v[2], &v[3]);
    else if (api.Kelunord_FI_RetornoImpressora)
      api.Kelunord_FI_RetornoImpressora(&v[0], &v[1], &v[2]);
    platform::DeleteFileAt(path);
    return bridge::StatusLine(driver::kSuccess, false, extended, v);
  };
  hooks.log = [&bridge](const std::string& line) { bridge.Log(line); };
  return hooks;
}

}  // namespace kelunord::http
