#pragma once
// Settlements in the activity log: each line says when it was made, and a
// person's settlement (taken on a connection's thread) is written from the
// bridge's thread, where every other line of the log is written.
#include <chrono>
#include <functional>
#include <string>

#include "http/handoff/request_queue.h"

namespace kelunord::http {

// "05/01/2027 05:50:00 -03:00 text": the line with its local time in front.
std::string TimedLine(std::chrono::system_clock::time_point at, const std::string& text);

// "Acerto manual de <what> <key>: <outcome> por <by> em <at>"
std::string PersonSettlementLine(const std::string& what, const std::string& key, const std::string& outcome,
                                 const std::string& by, std::chrono::system_clock::time_point at);

// Hands the line to the bridge's thread. When the bridge takes no jobs it is
// written at once: while stopped no job cycle writes the log, and a full
// queue must not lose a person's decision.
void LogFromBridge(RequestQueue& queue, const std::function<void(const std::string&)>& log, const std::string& line);

}  // namespace kelunord::http
