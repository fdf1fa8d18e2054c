#pragma once
// The JSON answer of a request that reached the bridge, as a client gets it
// and as a keyed request's record keeps it.
#include <string>

#include "http/handoff/bridge_call.h"

namespace kelunord::http {

// ms: how long the call took.
std::string OutcomeJson(const BridgeOutcome& outcome, double ms);

}  // namespace kelunord::http
