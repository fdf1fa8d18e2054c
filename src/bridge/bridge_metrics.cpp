/*
 * Adds up the bridge's counts under one mutex and hands them out as a full copy, so a reader on
 * another thread gets no half-made update.
 */
#include "bridge/bridge_metrics.h"

#include "driver/UnitDeclaracoes.h"

namespace kelunord::bridge {

void Histogram::Observe(double seconds) {
  // The first bound that is not below the value takes it: 0.003 goes to the 0.005 bucket. Past 30
  // none does, so only count and sum show it.
  for (size_t i = 0; i < kDurationBuckets.size(); ++i) {
    if (seconds <= kDurationBuckets[i]) {
      ++buckets[i];
      break;
    }
  }
  ++count;
  sum += seconds;
}

void BridgeMetrics::CountRequest(Transport transport, RequestResult result, double roundTripSeconds) {
  std::lock_guard lock(mutex_);
  const auto t = static_cast<size_t>(transport);
  ++data_.requests[t][static_cast<size_t>(result)];
  data_.roundTrip[t].Observe(roundTripSeconds);
}

void BridgeMetrics::CountDriverCall(int32_t result, double seconds, const std::array<int32_t, 4>& status,
                                    int statusCount) {
  std::lock_guard lock(mutex_);
  data_.driverCall.Observe(seconds);
  data_.resultKnown = true;
  data_.lastResult = result;
  // A failed call keeps the status of the last success, which can thus be older than lastResult.
  if (result == driver::kSuccess) {
    data_.statusKnown = true;
    data_.status = status;
    data_.statusCount = statusCount;
  }
}

void BridgeMetrics::CountFailure(LogCode code) {
  std::lock_guard lock(mutex_);
  ++data_.failures[static_cast<size_t>(code)];
}

void BridgeMetrics::CountRefusal(Refusal reason) {
  std::lock_guard lock(mutex_);
  ++data_.refusals[static_cast<size_t>(reason)];
}

MetricsSnapshot BridgeMetrics::Snapshot() const {
  std::lock_guard lock(mutex_);
  return data_;
}

}  // namespace kelunord::bridge
