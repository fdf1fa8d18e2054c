// What GET /v1/status and the live status page show: the facts gathered
// once, each view writing its own JSON.
#include <cmath>
#include <nlohmann/json.hpp>

#include "http/api/api.h"
#include "http/api/iso_time.h"
#include "platform/files.h"
#include "platform/text_1252.h"

namespace kelunord::http {

using nlohmann::json;

// Both views start here, so they report the same facts. Each source is read in turn, not under one
// lock: a request finishing between two reads may show in recent and not yet in counts.
LiveFacts Api::GatherFacts() const {
  LiveFacts facts;
  {
    // The lock covers the watch directory alone and ends with this block, so the queue, log, store
    // and extension are called without holding it.
    std::lock_guard lock(mutex_);
    facts.watchDir = platform::Windows1252ToUtf8(watchDir_);
  }
  facts.running = queue_.Accepting();
  facts.port = settings_.HttpPort;
  facts.counts = log_.Counts();
  facts.recent = log_.Recent();
  if (metrics_) facts.metrics = metrics_->Snapshot();
  // Keys a person has to settle after looking at the printer.
  for (const auto& k : store_.UnknownKeys(kRecentRequests))
    facts.unknownKeys.push_back(
        {k.key, k.number, std::chrono::system_clock::time_point(std::chrono::seconds(k.created))});
  if (extensionWaiting_) facts.waitingReceipts = extensionWaiting_();
  return facts;
}

std::string Api::LiveStatusJson(const Tape* tape) const {
  LiveFacts facts = GatherFacts();
  // Only the pointer is kept: the tape must outlive the LiveJson call below.
  facts.tape = tape;
  return LiveJson(facts);
}

std::string Api::StatusJson() const {
  const LiveFacts facts = GatherFacts();
  json recent = json::array();
  // Milliseconds are rounded to three decimals: 12.34567 becomes 12345.67, then 12346, then
  // 12.346.
  for (const RequestEntry& e : facts.recent)
    recent.push_back({{"time", IsoTime(e.time)},
                      {"source", SourceName(e.source)},
                      {"number", e.number},
                      {"function", e.function},
                      {"result", e.result},
                      {"ok", e.ok},
                      {"ms", std::round(e.ms * 1000) / 1000}});
  json unknown = json::array();
  for (const UnknownKeyFact& k : facts.unknownKeys)
    unknown.push_back({{"key", k.key}, {"number", k.number}, {"taken", IsoTime(k.taken)}});
  json waiting = json::array();
  // The two readings are JSON text already; parsing them nests them as values instead of quoted
  // strings.
  for (const WaitingReceiptFact& r : facts.waitingReceipts)
    waiting.push_back({{"key", r.key},
                       {"why", r.why},
                       {"since", IsoTime(r.since)},
                       {"read", json::parse(r.read, nullptr, false)},
                       {"whenPrinted", json::parse(r.expected, nullptr, false)}});
  const RequestCounts& c = facts.counts;
  // The replace handler writes U+FFFD for bytes that are not valid UTF-8; the default handler
  // would throw and lose the whole status.
  return json{{"running", facts.running},
              {"watchDir", facts.watchDir},
              {"port", facts.port},
              {"counts",
               {{"file", c.file},
                {"legacy", c.legacy},
                {"http", c.http},
                {"ok", c.ok},
                {"failed", c.failed},
                {"refused", c.refused}}},
              {"recent", recent},
              {"keyLifetimeSeconds", store_.Lifetime().count()},
              {"unknownKeys", unknown},
              {"receiptsWaiting", waiting}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

void Api::EnableLiveFeed(LiveFeed::Probe probe) {
  feed_ = std::make_unique<LiveFeed>(
      log_,
      [this](bool withTape) {
        // Without the tape, its file is not read at all.
        if (!withTape) return LiveStatusJson(nullptr);
        const Tape tape = ReadTape(TapePath());
        return LiveStatusJson(&tape);
      },
      [] {
        // Id 7, size 1200 and time 5 give "7:1200:5". The time tells apart a rewrite of equal
        // length; the colons keep neighbouring numbers from running together. With no stamp the
        // text is empty.
        const auto s = platform::StampOf(TapePath());
        return s ? std::to_string(s->id) + ":" + std::to_string(s->size) + ":" + std::to_string(s->modifiedNs)
                 : std::string();
      },
      std::move(probe));
}

}  // namespace kelunord::http
