#pragma once
// The fiscal printer behind the virtual driver library.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/UnitDeclaracoes.h"
#include "simulator/sim_call.h"

namespace kelunord::simulator {

struct ModelConfig {
  std::string bobina;  // paper tape file
};

// What a call answers: its result code, its output texts (into the return
// file, or the caller's text arguments in order) and its output integers.
struct Outcome {
  int32_t result = 1;
  std::vector<std::string> values;
  std::vector<int32_t> ints;
};

class PrinterModel {
 public:
  void Configure(const ModelConfig& config) { config_ = config; }
  int32_t OpenPort() {
    portOpen_ = true;
    return 1;
  }
  void ClosePort() { portOpen_ = false; }
  Outcome Handle(driver::DriverFnId id, const std::vector<Arg>& args);

 private:
  ModelConfig config_;
  bool portOpen_ = false;
};

}  // namespace kelunord::simulator
