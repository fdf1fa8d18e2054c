#pragma once
// Drives the printer model in process: functions called by name with text
// parameters, as a command file would give them, on a temporary state file
// and tape, under a clock the test sets.
#include <array>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "simulator/printer_model.h"
#include "temp_dir.h"

namespace kelunord::testing {

struct Reply {
  int32_t result = 0;
  std::vector<std::string> values;
  std::vector<int32_t> ints;
  std::string readout;
};

class ModelDriver {
 public:
  ModelDriver();
  // Parameters as texts: "" is a null text argument, integer arguments are
  // converted, integer pointers need no parameter.
  Reply Call(std::string_view function, const std::vector<std::string>& params = {});
  // The four status values of the last command.
  std::array<int32_t, 4> Status();
  std::string Value(std::string_view function, const std::vector<std::string>& params = {});
  // A new model on the same state file, as after a restart.
  void Restart();
  void NextDay() { now += 24 * 60 * 60; }

  std::filesystem::path statePath() const { return dir_.path() / "zarovi32.state"; }
  std::filesystem::path tapePath() const { return dir_.path() / "bobina.txt"; }
  std::string Tape() const;
  simulator::PrinterModel& model() { return *model_; }

  std::time_t now;
  simulator::ModelConfig config;

 private:
  TempDir dir_;
  std::unique_ptr<simulator::PrinterModel> model_;
};

// The argument kinds of a function, from its declaration.
std::vector<simulator::Arg::Kind> ArgKinds(driver::DriverFnId id);
driver::DriverFnId FunctionId(std::string_view name);

}  // namespace kelunord::testing
