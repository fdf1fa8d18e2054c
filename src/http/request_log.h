#pragma once
// What the status page and GET /v1/status show: counts and the last requests
// of every source. Fed from the bridge's thread, read from the server's.
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kelunord::http {

inline constexpr size_t kRecentRequests = 50;

enum class Source { File, Legacy, Http };
const char* SourceName(Source source);  // "file", "legacy", "http"

struct RequestEntry {
  std::chrono::system_clock::time_point time;
  Source source = Source::File;
  int32_t number = 0;
  std::string function;  // empty when no driver function ran
  int32_t result = 0;    // the driver's result code
  bool ok = false;
  double ms = 0;  // time spent in the bridge
};

struct RequestCounts {
  uint64_t file = 0, legacy = 0, http = 0;  // requests dispatched, by source
  uint64_t ok = 0, failed = 0;              // by outcome
  uint64_t refused = 0;                     // HTTP requests answered with an error before the bridge
};

class RequestLog {
 public:
  void Add(RequestEntry entry);
  void AddRefused();
  // A key settled by a person: shown among the recent requests, not counted.
  void AddSettlement(RequestEntry entry);
  RequestCounts Counts() const;
  std::vector<RequestEntry> Recent() const;  // newest first

 private:
  mutable std::mutex mutex_;
  std::deque<RequestEntry> recent_;
  RequestCounts counts_;
};

// "2026-01-31T12:34:56Z"
std::string IsoTime(std::chrono::system_clock::time_point t);

}  // namespace kelunord::http
