/*
 * Writes one snapshot of the bridge's counters as text, family by family: each family's HELP and
 * TYPE lines come first and its samples follow directly. Exposition collects the text, and
 * MetricsText decides which families appear and with which labels. The snapshot is a plain value,
 * but the listener's counters are read live, and the uptime is worked out at the moment of the
 * call.
 */
#include "http/pages/metrics_page.h"

#include <charconv>

#include "bridge/status_table.h"

#ifndef KELUNORD_VERSION
// Used when the build defines no version; it ends up as the label of kelunord_build_info.
#define KELUNORD_VERSION "unknown"
#endif

namespace kelunord::http {
namespace {

using bridge::Histogram;
using bridge::kDurationBuckets;

std::string Number(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "NaN";
}

class Exposition {
 public:
  void Family(const char* name, const char* type, const char* help) {
    text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  }
  // Empty labels leave out the braces as well, so an unlabelled sample is just the name and the
  // value.
  void Sample(const std::string& name, const std::string& labels, double value) {
    text_ += name + (labels.empty() ? "" : "{" + labels + "}") + " " + Number(value) + "\n";
  }
  // Inside this class the method's name hides the type of the same name, so the parameter must be
  // written with its namespace.
  void Histogram(const std::string& name, const std::string& labels, const bridge::Histogram& h) {
    // The le label follows the given labels after a comma, or stands alone when there are none.
    const std::string prefix = labels.empty() ? "" : labels + ",";
    uint64_t cumulative = 0;
    for (size_t i = 0; i < kDurationBuckets.size(); ++i) {
      // The snapshot counts each bucket by itself, while the format wants every bucket to include
      // the smaller ones: counts of 2, 3 and 1 are written as 2, 5 and 6.
      cumulative += h.buckets[i];
      Sample(name + "_bucket", prefix + "le=\"" + Number(kDurationBuckets[i]) + "\"", static_cast<double>(cumulative));
    }
    // Taken from the total and not from the running sum, so an observation counted in no listed
    // bucket still shows here, and the value agrees with the _count sample.
    Sample(name + "_bucket", prefix + "le=\"+Inf\"", static_cast<double>(h.count));
    Sample(name + "_sum", labels, h.sum);
    Sample(name + "_count", labels, static_cast<double>(h.count));
  }
  // Moves the text out, so it is the last call on the object.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// The value is written as it is, without escaping, so it must not hold quotes, backslashes or line
// breaks.
std::string Label(const char* name, const std::string& value) { return std::string(name) + "=\"" + value + "\""; }

}  // namespace

// A status without a case of its own, such as 500, is counted as Error.
bridge::Refusal RefusalOf(int code) {
  using bridge::Refusal;
  switch (code) {
    case 400: return Refusal::BadRequest;
    case 401: return Refusal::Unauthorized;
    case 403: return Refusal::Origin;
    case 404: return Refusal::NotFound;
    case 405: return Refusal::Method;
    case 413: return Refusal::TooLarge;
    case 503: return Refusal::Unavailable;
    default: return Refusal::Error;
  }
}

std::string MetricsText(const bridge::MetricsSnapshot& m, size_t keys, const RefusalCounters* listener) {
  Exposition e;
  e.Family("kelunord_requests_total", "counter",
           "Requests served, by how they came (file, legacy, http) and how they ended (ok, failed, rejected).");
  for (size_t t = 0; t < bridge::kTransportNames.size(); ++t)
    for (size_t r = 0; r < bridge::kResultNames.size(); ++r)
      e.Sample("kelunord_requests_total",
               Label("transport", bridge::kTransportNames[t]) + "," + Label("result", bridge::kResultNames[r]),
               static_cast<double>(m.requests[t][r]));

  e.Family("kelunord_request_duration_seconds", "histogram",
           "Time from taking a request to its answer (for HTTP, with the wait in the queue).");
  for (size_t t = 0; t < bridge::kTransportNames.size(); ++t)
    e.Histogram("kelunord_request_duration_seconds", Label("transport", bridge::kTransportNames[t]), m.roundTrip[t]);

  e.Family("kelunord_driver_call_duration_seconds", "histogram",
           "Time of the driver function's call and the status query after it.");
  e.Histogram("kelunord_driver_call_duration_seconds", "", m.driverCall);

  // Before the first known status these families are left out altogether, so that zeros are not
  // taken for real readings.
  if (m.statusKnown) {
    e.Family("kelunord_printer_status", "gauge", "The printer's status values after its last successful call.");
    // The label counts from 1 as the printer's values do: status[0] has the label value="1", and
    // status[2] is the value 3 used below.
    for (int v = 0; v < m.statusCount; ++v)
      e.Sample("kelunord_printer_status", Label("value", std::to_string(v + 1)), m.status[static_cast<size_t>(v)]);
    e.Family("kelunord_printer_condition", "gauge",
             "The printer's conditions (status value 3) after its last successful call: 1 when present.");
    // The table holds bits of other status values too, so they are filtered out. Each condition
    // gets a sample even when absent: with status[2] at 5, the conditions of bits 1 and 4 show 1
    // and the others 0.
    for (const bridge::StatusBit& b : bridge::StatusBits())
      if (b.value == 3) e.Sample("kelunord_printer_condition", Label("condition", b.name), (m.status[2] & b.bit) ? 1 : 0);
  }
  if (m.resultKnown) {
    e.Family("kelunord_printer_last_result", "gauge", "The driver's result code of the last call (1 success).");
    e.Sample("kelunord_printer_last_result", "", m.lastResult);
    e.Family("kelunord_printer_answering", "gauge",
             "0 when the last call found no printer (no communication, port not open, printer off).");
    e.Sample("kelunord_printer_answering", "", bridge::PrinterAnswered(m.lastResult) ? 1 : 0);
  }

  e.Family("kelunord_log_failures_total", "counter", "Failures by the activity log's code (counted also with the log off).");
  for (size_t c = 0; c < bridge::kLogCodeNames.size(); ++c)
    e.Sample("kelunord_log_failures_total", Label("code", bridge::kLogCodeNames[c]), static_cast<double>(m.failures[c]));

  e.Family("kelunord_http_refusals_total", "counter", "HTTP requests answered with an error status (409 and 422 aside), by reason.");
  for (size_t r = 0; r < bridge::kRefusalNames.size(); ++r)
    e.Sample("kelunord_http_refusals_total", Label("reason", bridge::kRefusalNames[r]), static_cast<double>(m.refusals[r]));

  if (listener) {
    e.Family("kelunord_http_listener_refusals_total", "counter",
             "Connections and requests the listener refused or cut off before the API, by reason.");
    // Pointers, because atomics cannot be copied into the table. Each is loaded by itself further
    // down, so the counts need not all belong to the same instant.
    const std::pair<const char*, const std::atomic<uint64_t>*> reasons[] = {
        {"bad_host", &listener->badHost},       {"headers_too_large", &listener->headersTooLarge},
        {"body_too_large", &listener->bodyTooLarge}, {"malformed", &listener->malformed},
        {"timed_out", &listener->timedOut},     {"client_at_cap", &listener->clientAtCap},
        {"evicted", &listener->evicted},        {"full", &listener->full},
        {"handler_failed", &listener->handlerFailed},
    };
    for (const auto& [reason, count] : reasons)
      e.Sample("kelunord_http_listener_refusals_total", Label("reason", reason), static_cast<double>(count->load()));
  }

  e.Family("kelunord_idempotency_keys", "gauge", "Idempotency keys kept.");
  e.Sample("kelunord_idempotency_keys", "", static_cast<double>(keys));

  // Read once per call; a start at 1000 s and a call at 1090.5 s give an uptime of 90.5.
  const auto now = std::chrono::system_clock::now();
  e.Family("kelunord_start_time_seconds", "gauge", "When the program started, in seconds since the epoch.");
  e.Sample("kelunord_start_time_seconds", "",
           std::chrono::duration<double>(m.start.time_since_epoch()).count());
  e.Family("kelunord_uptime_seconds", "gauge", "Seconds since the program started.");
  e.Sample("kelunord_uptime_seconds", "", std::chrono::duration<double>(now - m.start).count());

  e.Family("kelunord_build_info", "gauge", "The program's version, as a label; always 1.");
  e.Sample("kelunord_build_info", Label("version", KELUNORD_VERSION), 1);
  return e.Take();
}

}  // namespace kelunord::http
