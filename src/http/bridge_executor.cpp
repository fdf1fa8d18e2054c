#include "http/bridge_executor.h"

#include "bridge/UnitComandos.h"
#include "bridge/command_table.h"
#include "bridge/legacy_translation.h"
#include "bridge/reply_sink.h"
#include "platform/files.h"

namespace kelunord::http {
namespace {

// Keeps the answer instead of writing Status.txt.
class HttpReplySink : public bridge::ReplySink {
 public:
  explicit HttpReplySink(std::string returnPath) : returnPath_(std::move(returnPath)) {}
  void Reserve() override {}
  void LegacyReturn() override {
    try {
      legacyReturn_ = bridge::LegacyReturnText(platform::ReadFileBytes(returnPath_));
      legacyDone_ = true;
    } catch (const platform::FileOpenError&) {
      // The driver wrote no return file: the status stands, with no return
      // values (a file client would find no retorno.txt).
    }
  }
  void Status(const std::string& line, const bridge::DispatchResult* result) override {
    line_ = line;
    result_ = result ? result->result : -1;
    ok_ = result && result->result == driver::kSuccess;
  }

  std::string line_;
  int32_t result_ = -1;
  bool ok_ = false;
  bool legacyDone_ = false;
  std::string legacyReturn_;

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

Executor BridgeExecutor(bridge::CommandBridge& bridge, const std::string& watchDir) {
  return [&bridge, &watchDir](const BridgeRequest& request) {
    const std::string returnPath = bridge::WatchPath(watchDir, kHttpReturnFile);
    platform::DeleteFileAt(returnPath);
    bridge.SetReturnFileName(kHttpReturnFile);
    HttpReplySink sink(returnPath);
    bridge::TComando& cmd = bridge.Comando();
    bridge.Flags().legacyMode = request.legacy;
    cmd.ClearParams();
    cmd.Numero = request.number;
    for (size_t i = 0; i < request.params.size() && i < bridge::kParsedParams; ++i) cmd.P[i] = request.params[i];
    if (request.legacy)
      bridge::TranslateLegacy(bridge, sink, static_cast<int>(request.params.size()));
    else
      bridge.Dispatch(sink);

    BridgeOutcome outcome;
    outcome.ok = sink.ok_;
    outcome.result = sink.result_;
    outcome.statusLine = sink.line_;
    if (const bridge::CommandRow* row = bridge::FindCommandRow(cmd.Numero)) outcome.function = std::string(row->name);
    if (request.legacy) {
      // One line with no line end; an empty one is no line at all.
      if (sink.legacyDone_ && !sink.legacyReturn_.empty()) outcome.returnLines = {sink.legacyReturn_};
    } else if (platform::FileExists(returnPath)) {
      outcome.returnLines = Lines(platform::ReadFileBytes(returnPath));
    }
    platform::DeleteFileAt(returnPath);
    return outcome;
  };
}

}  // namespace kelunord::http
