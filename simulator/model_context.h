#pragma once
// What a function handler of the virtual printer works with: the arguments,
// a working copy of the printer's state, the tape lines it prints and the
// answer it gives. A handler refuses by throwing; the model then drops the
// working copy and the tape lines, so a refused command changes nothing.
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "driver/UnitDeclaracoes.h"
#include "simulator/arg.h"
#include "simulator/printer_state.h"
#include "simulator/tape.h"

namespace kelunord::simulator {

// What a call answers: its result code, its output texts (into the return
// file, or into the caller's text arguments from text argument `firstOutput`
// on), its output integers, and a readout that goes to the return file.
struct Outcome {
  int32_t result = 1;
  std::vector<std::string> values;
  size_t firstOutput = 0;
  std::vector<int32_t> ints;
  std::string readout;
  bool changed = false;  // the call changed the printer: its state or its tape
};

// The printer's surroundings during one call.
struct Env {
  std::time_t now = 0;
  int32_t today = 0;  // yyyymmdd
  int32_t time = 0;   // hhmmss
  bool paperOut = false;
  bool paperNearEnd = false;
  int32_t lastAck = 6;   // status values 1 and 2 of the last command
  int32_t lastBits = 0;
};

// Refusals: the printer received the command and did not take it (result 1,
// status 21 with these bits in value 2).
struct Refused {
  int32_t bits;
};
// Result -2, malformed or out-of-range parameters.
struct BadParameter {};
// Result -3, a tax rate that is not programmed.
struct RateNotProgrammed {};

// The arguments by position (text, integer or integer pointer alike).
class Params {
 public:
  explicit Params(const std::vector<Arg>& args) : args_(args) {}
  size_t Size() const { return args_.size(); }
  // The text argument's bytes; empty for a null pointer or a missing argument.
  std::string Text(size_t i) const;
  int32_t Int(size_t i) const;

 private:
  const std::vector<Arg>& args_;
};

struct Ctx {
  PrinterState& s;
  const Params& p;
  Outcome& out;
  Tape& tape;
  const Env& env;
  void Answer(std::string value) { out.values.push_back(std::move(value)); }
};

using Handler = void (*)(Ctx&);
struct HandlerRow {
  driver::DriverFnId id;
  Handler handler;
};

// The handler tables, one per group of functions.
std::span<const HandlerRow> ReceiptHandlers();
std::span<const HandlerRow> DocumentHandlers();
std::span<const HandlerRow> ReadingHandlers();
std::span<const HandlerRow> QueryHandlers();
std::span<const HandlerRow> ProgrammingHandlers();
std::span<const HandlerRow> OtherHandlers();

// The handler of a function; null for the functions that the library itself
// answers (port, INI, return file name, library version).
Handler FindHandler(driver::DriverFnId id);

}  // namespace kelunord::simulator
