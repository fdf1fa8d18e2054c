#pragma once
// What the status page and GET /v1/status show: counts and the last requests
// of every source. Fed from the bridge's thread, read from the server's.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/request_report.h"

namespace kelunord::http {

inline constexpr size_t kRecentRequests = 50;

// "file", "legacy", "http"
inline const char* SourceName(bridge::Transport source) { return bridge::kTransportNames[static_cast<size_t>(source)]; }

struct RequestEntry {
  std::chrono::system_clock::time_point time;
  bridge::Transport source = bridge::Transport::File;
  int32_t number = 0;
  std::string function;  // empty when no driver function ran
  int32_t result = 0;    // the driver's result code
  bool ok = false;  // the printer did it: result 1 and the command not refused
  double ms = 0;    // time spent in the bridge
  bool refused = false;  // result 1, but the printer refused the command (status value 1 = 21)
};

struct RequestCounts {
  uint64_t file = 0, legacy = 0, http = 0;  // requests dispatched, by source
  uint64_t ok = 0, failed = 0;              // by outcome
  uint64_t printerRefused = 0;              // of the failed, those the printer refused
  uint64_t refused = 0;                     // HTTP requests answered with an error before the bridge
};

class RequestLog {
 public:
  void Add(RequestEntry entry);
  // A request the bridge ran: an entry when a command was dispatched.
  void Add(const bridge::RequestReport& report);
  void AddRefused();
  // A key settled by a person: shown among the recent requests, not counted.
  void AddSettlement(RequestEntry entry);
  RequestCounts Counts() const;
  std::vector<RequestEntry> Recent() const;  // newest first

  // Every change (a request, a refusal, Touch) counts one version up and
  // tells the listeners, for the live status page.
  void Touch();  // something else the page shows changed (Start, Stop)
  uint64_t Version() const;
  // Listeners run on the thread that made the change, outside the log's
  // lock; they must be quick (wake someone, never block).
  using Listener = std::function<void()>;
  uint64_t Listen(Listener listener);  // an id for Unlisten
  void Unlisten(uint64_t id);

 private:
  void Changed();  // after the change, without the lock

  mutable std::mutex mutex_;
  uint64_t version_ = 0;
  std::mutex listenersMutex_;
  std::map<uint64_t, Listener> listeners_;
  uint64_t nextListener_ = 1;
  std::deque<RequestEntry> recent_;
  RequestCounts counts_;
};


}  // namespace kelunord::http
