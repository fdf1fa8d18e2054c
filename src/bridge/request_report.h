#pragma once
// What the bridge tells of every request it ran, whichever transport brought
// it: one report per request, after its answer, on the bridge's thread.
#include <cstdint>
#include <functional>
#include <string>

#include "bridge/bridge_metrics.h"

namespace kelunord::bridge {

struct RequestReport {
  Transport transport = Transport::File;
  RequestResult result = RequestResult::Rejected;
  bool dispatched = false;  // a command was dispatched and answered with its status
  int32_t number = 0;       // the command dispatched last (after a legacy translation); else the one asked for
  std::string function;     // that command's driver function; empty when it has none or none was dispatched
  int32_t driverResult = -1;  // the driver's result code of that call; -1 when none was made
  bool refused = false;       // result 1, but the printer refused the command (status value 1 = 21)
  double ms = 0;              // the bridge's work on the request
};

using RequestObserver = std::function<void(const RequestReport&)>;

}  // namespace kelunord::bridge
