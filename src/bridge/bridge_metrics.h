#pragma once
// The bridge's counters for the metrics page: requests by transport and
// result, durations, the printer's last status, failures by log code. Updated
// on the bridge's thread (and by the HTTP interface for what it refuses),
// read as a snapshot from any thread.
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace kelunord::bridge {

enum class Transport { File, Legacy, Http };
inline constexpr std::array<const char*, 3> kTransportNames = {"file", "legacy", "http"};

// ok: the driver reported success; failed: it was called (or the number has
// no function) and reported a failure; rejected: never called (a number or
// integer parameter that does not convert, a refused legacy request).
enum class RequestResult { Ok, Failed, Rejected };
inline constexpr std::array<const char*, 3> kResultNames = {"ok", "failed", "rejected"};

// The activity log's failure codes.
enum class LogCode { Cod001, Cod002, Cod003, Cod004, Cod005 };
inline constexpr std::array<const char*, 5> kLogCodeNames = {"COD001", "COD002", "COD003", "COD004", "COD005"};

// Why the HTTP interface answered with an error (what the listener itself
// refuses is counted by the listener).
enum class Refusal { BadRequest, Unauthorized, Origin, NotFound, Method, TooLarge, Unavailable, Error };
inline constexpr std::array<const char*, 8> kRefusalNames = {"bad_request", "unauthorized", "origin",
                                                             "not_found",   "method",       "too_large",
                                                             "unavailable", "error"};

// Upper bounds in seconds; a driver call that prints takes from tens of
// milliseconds to seconds.
inline constexpr std::array<double, 14> kDurationBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                            0.25,  0.5,    1,     2.5,  5,     10,   30};

struct Histogram {
  std::array<uint64_t, kDurationBuckets.size()> buckets{};  // not cumulative: one bucket per observation
  uint64_t count = 0;
  double sum = 0;
  void Observe(double seconds);
};

struct MetricsSnapshot {
  std::array<std::array<uint64_t, kResultNames.size()>, kTransportNames.size()> requests{};
  std::array<Histogram, kTransportNames.size()> roundTrip;
  Histogram driverCall;
  std::array<uint64_t, kLogCodeNames.size()> failures{};
  std::array<uint64_t, kRefusalNames.size()> refusals{};
  bool statusKnown = false;          // a call has succeeded since the start
  std::array<int32_t, 4> status{};   // its status values
  int statusCount = 0;               // 3, or 4 with the extended status
  bool resultKnown = false;
  int32_t lastResult = 0;            // the last driver call's result code
  std::chrono::system_clock::time_point start = std::chrono::system_clock::now();
};

class BridgeMetrics {
 public:
  void CountRequest(Transport transport, RequestResult result, double roundTripSeconds);
  void CountDriverCall(int32_t result, double seconds, const std::array<int32_t, 4>& status, int statusCount);
  void CountFailure(LogCode code);
  void CountRefusal(Refusal reason);
  MetricsSnapshot Snapshot() const;

 private:
  mutable std::mutex mutex_;
  MetricsSnapshot data_;
};

}  // namespace kelunord::bridge
