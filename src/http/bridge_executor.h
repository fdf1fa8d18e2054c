#pragma once
// Runs an HTTP request through the file bridge's own dispatcher: the same
// command table, conversions, legacy translation and status shapes, with a
// return file of its own and no reply files.
#include <string>

#include "http/bridge_call.h"

namespace kelunord::bridge {
class CommandBridge;
}

namespace kelunord::http {

// The return file the driver writes for HTTP requests, in the watch
// directory; no file client uses this name.
inline constexpr const char* kHttpReturnFile = "RetornoHttp.txt";

// watchDir is the Path setting as stored, read at every request.
Executor BridgeExecutor(bridge::CommandBridge& bridge, const std::string& watchDir);

}  // namespace kelunord::http
