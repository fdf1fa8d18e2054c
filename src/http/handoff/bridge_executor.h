#pragma once
// Runs an HTTP request through the bridge's one way in for requests (the
// same command table, conversions, legacy translation, status shapes, counts
// and observer as a command file's), with a return file of its own and no
// reply files.
#include <cstddef>
#include <string>

#include "http/handoff/bridge_call.h"

namespace kelunord::bridge {
class CommandBridge;
}

namespace kelunord::http {

// The return file the driver writes for HTTP requests. The driver is handed a
// bare file name, as its contract wants, and writes it into its Path directory
// (the watch directory, where every client writes too). So each request names
// a file of its own that nobody can know in advance: kHttpReturnPrefix,
// kHttpReturnDigits random hexadecimal digits, ".txt". What is read back there
// must be the monitor's own (see platform/own_file.h) and is removed after.
inline constexpr const char* kHttpReturnPrefix = "RetornoHttp-";
inline constexpr size_t kHttpReturnDigits = 16;
// The driver joins its Path directory and the name into a Windows path, which
// must stay shorter than this (MAX_PATH).
inline constexpr size_t kDriverPathRoom = 260;
// A return file larger than this is not read (the answer says so).
inline constexpr size_t kMaxReturnBytes = 8 << 20;

// Once the driver has been called the executor never throws: the outcome
// carries the call's result, and returnError says what kept the return
// values from being read. Before that it throws (nothing ran).
Executor BridgeExecutor(bridge::CommandBridge& bridge);

// The witness hooks over the bridge's driver. Their queries answer into a
// return file of the HTTP kind, never into a file client's.
WitnessHooks BridgeWitnessHooks(bridge::CommandBridge& bridge);

}  // namespace kelunord::http
