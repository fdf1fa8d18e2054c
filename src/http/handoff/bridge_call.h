#pragma once
// One request as the HTTP interface hands it to the bridge, and what the
// bridge answers: the same command table, conversions, legacy translation and
// status shapes as a command file, with no reply files.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelunord::http {

struct BridgeRequest {
  int32_t number = 0;
  std::vector<std::string> params;  // P1.. in Windows-1252, at most 15; empty means absent
  bool legacy = false;              // the older numbering, translated as Rerivu.cmd is
  std::chrono::steady_clock::time_point queued{};  // handed to the bridge's queue; unset: when it ran
};

struct BridgeOutcome {
  bool ok = false;                // the call succeeded (result 1)
  int32_t result = -1;            // the driver's result code; -1 for an unassigned command
  std::string function;           // the driver function called last; empty when none
  std::string statusLine;         // what Status.txt would hold, without CR LF
  std::vector<std::string> returnLines;  // the driver's return file for this request, Windows-1252
  std::string returnError;  // why the return file could not be read (the call ran all the same); empty when it was
  double ms = 0;            // the bridge's work on the request
};

// The request was not run: the driver was never called. The text is
// Portuguese and names no path.
struct RequestNotRun : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Not run because the printer is held for now (an interrupted receipt waits
// to be settled on it): a retry later may run.
struct PrinterHeld : RequestNotRun {
  using RequestNotRun::RequestNotRun;
};

// Runs on the bridge's thread, which counts the request and tells its
// observer as it does a command file's. Throws only when the driver was not
// called: bridge::ConversionError when an integer parameter does not
// convert, other exceptions when the request could not be run otherwise.
using Executor = std::function<BridgeOutcome(const BridgeRequest&)>;

// The printer's witnesses of a keyed call (see bridge/witness_table.h), read
// through the driver on the bridge's thread.
struct WitnessHooks {
  // The command's witnesses as a JSON object; empty when it has none or they
  // could not be read.
  std::function<std::string(int32_t number)> read;
  // The status line the printer gives now, as a request's answer carries it.
  std::function<std::string()> statusLine;
  // A line for the activity log.
  std::function<void(const std::string&)> log;
};

}  // namespace kelunord::http
