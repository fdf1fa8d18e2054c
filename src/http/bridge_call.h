#pragma once
// One request as the HTTP interface hands it to the bridge, and what the
// bridge answers: the same command table, conversions, legacy translation and
// status shapes as a command file, with no reply files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelunord::http {

struct BridgeRequest {
  int32_t number = 0;
  std::vector<std::string> params;  // P1.. in Windows-1252, at most 15; empty means absent
  bool legacy = false;              // the older numbering, translated as Rerivu.cmd is
};

struct BridgeOutcome {
  bool ok = false;                // the call succeeded (result 1)
  int32_t result = -1;            // the driver's result code; -1 for an unassigned command
  std::string function;           // the driver function called last; empty when none
  std::string statusLine;         // what Status.txt would hold, without CR LF
  std::vector<std::string> returnLines;  // the driver's return file for this request, Windows-1252
};

// Runs on the bridge's thread. Throws bridge::ConversionError when an integer
// parameter does not convert (the driver is not called), other exceptions
// when the request failed otherwise.
using Executor = std::function<BridgeOutcome(const BridgeRequest&)>;

}  // namespace kelunord::http
