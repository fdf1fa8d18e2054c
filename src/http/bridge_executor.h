#pragma once
// Runs an HTTP request through the file bridge's own dispatcher: the same
// command table, conversions, legacy translation and status shapes, with a
// return file of its own and no reply files.
#include <cstddef>
#include <string>

#include "http/bridge_call.h"

namespace kelunord::bridge {
class CommandBridge;
}

namespace kelunord::http {

// The return file the driver writes for HTTP requests. It lies in a private
// directory of the monitor's own (kHttpReturnDir under the prefix), never in
// the watch directory, where any client could put a link, a FIFO or another
// file in its place; the driver is given its full path.
inline constexpr const char* kHttpReturnDir = "http-return";
inline constexpr const char* kHttpReturnFile = "RetornoHttp.txt";
// A return file larger than this is not read (the answer says so).
inline constexpr size_t kMaxReturnBytes = 8 << 20;

// Once the driver has been called the executor never throws: the outcome
// carries the call's result, and returnError says what kept the return
// values from being read. Before that it throws (nothing ran).
Executor BridgeExecutor(bridge::CommandBridge& bridge);

// The witness hooks over the bridge's driver. Their queries answer into the
// HTTP return file, never into a file client's.
WitnessHooks BridgeWitnessHooks(bridge::CommandBridge& bridge);

}  // namespace kelunord::http
