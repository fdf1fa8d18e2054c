#pragma once
// The fiscal printer behind the virtual driver library: it keeps its memory
// in the state file, prints on the paper tape file, and answers each call.
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/UnitDeclaracoes.h"
#include "simulator/model_context.h"
#include "simulator/state_file.h"

namespace kelunord::simulator {

struct ModelConfig {
  std::string tape;  // paper tape file (a Windows path maps into the prefix); empty: no tape
  bool paperOut = false;
  bool paperNearEnd = false;
};

class PrinterModel {
 public:
  using Clock = std::function<std::time_t()>;
  explicit PrinterModel(std::filesystem::path stateFile, Clock clock = [] { return std::time(nullptr); });

  void Configure(const ModelConfig& config) { config_ = config; }
  // Runs one printer function. A command changes the state only when it
  // succeeds, and only once the state file holds the change.
  Outcome Handle(driver::DriverFnId id, const std::vector<Arg>& args);

  // The state as the model holds it, loaded when needed; null when the state
  // file cannot be read.
  const PrinterState* State();
  const StateFile& File() const { return file_; }

 private:
  bool EnsureLoaded();
  Env MakeEnv() const;
  Outcome Refuse(int32_t bits, int32_t result);

  StateFile file_;
  Clock clock_;
  ModelConfig config_;
  std::optional<PrinterState> state_;
  std::string saved_;  // the state file's text
  int32_t ack_ = 6, bits_ = 0;
};

}  // namespace kelunord::simulator
