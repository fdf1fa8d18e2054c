/*
 * Words the settlement lines of the activity log and passes them to the bridge's queue, or writes
 * them directly when the queue refuses.
 */
#include "http/api/settlement_log.h"

#include "http/api/iso_time.h"
#include "platform/local_time.h"

namespace kelunord::http {

std::string TimedLine(std::chrono::system_clock::time_point at, const std::string& text) {
  return platform::LocalTimeText(at) + " " + text;
}

std::string PersonSettlementLine(const std::string& what, const std::string& key, const std::string& outcome,
                                 const std::string& by, std::chrono::system_clock::time_point at) {
  return TimedLine(at, "Acerto manual de " + what + " " + key + ": " + outcome + " por " + by + " em " + IsoTime(at));
}

void LogFromBridge(RequestQueue& queue, const std::function<void(const std::string&)>& log, const std::string& line) {
  if (!log) return;
  // The job ignores its flag, so a line already queued is written even if the queue drops its
  // jobs.
  if (queue.Submit([log, line](bool) { log(line); }) != RequestQueue::Admission::Queued) log(line);
}

}  // namespace kelunord::http
