#pragma once
// GET /metrics: the bridge's counters in Prometheus' text exposition format.
#include <cstddef>
#include <string>

#include "bridge/bridge_metrics.h"
#include "http/listener/refusal_counters.h"

namespace kelunord::http {

inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// The exposition of one snapshot; keys is the number of idempotency keys
// kept; listener: what the listener refused (nullptr: not shown).
std::string MetricsText(const bridge::MetricsSnapshot& metrics, size_t keys,
                        const RefusalCounters* listener = nullptr);

// The label value of an error answer given before the bridge (by its code).
bridge::Refusal RefusalOf(int code);

}  // namespace kelunord::http
