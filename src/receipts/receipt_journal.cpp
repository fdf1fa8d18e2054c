#include "receipts/receipt_journal.h"

#include <chrono>
#include <fstream>

#include "platform/durable_file.h"

namespace kelunord::receipts {
namespace {

using nlohmann::json;

// Below this the file is never rewritten while the program runs.
constexpr uint64_t kCompactFloor = 256 * 1024;

// Answered keys expire; interrupted ones and those waiting for a person never.
bool Expires(ReceiptJournal::Phase phase) {
  return phase == ReceiptJournal::Phase::Done || phase == ReceiptJournal::Phase::NotRun;
}

}  // namespace

ReceiptJournal::ReceiptJournal(const std::filesystem::path& dir, JournalLimits limits, Clock clock)
    : path_(dir / kReceiptJournalName), limits_(limits), clock_(std::move(clock)) {
  // Complete lines only: a last line cut short by a crash was never flushed.
  {
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;
      const json record = json::parse(line, nullptr, false);
      if (record.is_object() && record.contains("key") && record["key"].is_string()) Apply(record);
    }
  }
  std::lock_guard lock(mutex_);
  sweptAt_ = Now();
  for (auto it = entries_.begin(); it != entries_.end();) {
    const Entry& e = it->second;
    if (e.phase == Phase::Unseen || (Expires(e.phase) && sweptAt_ - e.at > limits_.lifetime))
      it = entries_.erase(it);
    else
      ++it;
  }
  Compact();
}

int64_t ReceiptJournal::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void ReceiptJournal::Compact() {
  // The latest state of each live key, as the lines that make it; a key
  // claimed but with nothing written yet has no line.
  std::string text;
  for (const auto& [key, e] : entries_) {
    if (e.phase == Phase::Running && e.step < 0) continue;
    if (e.phase == Phase::NotRun) {
      text += json{{"key", key}, {"digest", e.digest}, {"state", "released"}, {"settled", e.settled}, {"at", e.at}}
                  .dump() + "\n";
      continue;
    }
    text += json{{"key", key}, {"digest", e.digest}, {"state", "step"}, {"step", 0}, {"name", "open"},
                 {"w", e.first.ToJson()}, {"plan", e.plan}, {"at", e.at}}
                .dump() + "\n";
    if (e.step > 0)
      text += json{{"key", key}, {"digest", e.digest}, {"state", "step"}, {"step", e.step}, {"name", e.stepName},
                   {"w", e.last.ToJson()}, {"at", e.at}}
                  .dump() + "\n";
    if (e.phase == Phase::Done)
      text += json{{"key", key}, {"digest", e.digest}, {"state", "done"}, {"code", e.code},
                   {"answer", json::parse(e.answer, nullptr, false)}, {"at", e.at}}
                  .dump() + "\n";
    if (e.phase == Phase::Person)
      text += json{{"key", key}, {"digest", e.digest}, {"state", "person"}, {"why", e.why},
                   {"w", e.seen.ToJson()}, {"at", e.at}}
                  .dump() + "\n";
  }
  const uint64_t size = log_ ? log_->Size() : 0;
  log_.reset();  // closed before the file is replaced (Windows will not replace an open file)
  try {
    platform::WriteFileDurably(path_, text);
  } catch (...) {
    if (size > 0) log_ = std::make_unique<platform::AppendLog>(path_, size);  // goes on as it was
    throw;
  }
  log_ = std::make_unique<platform::AppendLog>(path_, text.size());
  compactedSize_ = text.size();
}

void ReceiptJournal::Expire() {
  const int64_t now = Now();
  if (now != sweptAt_) {  // at most once a second
    sweptAt_ = now;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (Expires(it->second.phase) && now - it->second.at > limits_.lifetime)
        it = entries_.erase(it);
      else
        ++it;
    }
  }
  if (log_->Size() > kCompactFloor && log_->Size() > 2 * compactedSize_) Compact();
}

void ReceiptJournal::Apply(const json& r) {
  const std::string key = r["key"].get<std::string>();
  const std::string state = r.value("state", "");
  Entry& e = entries_[key];
  e.at = r.value("at", int64_t{0});
  if (state == "released") {
    const int64_t at = e.at;
    e = Entry{};
    if (r.contains("settled") && r["settled"].is_object()) {
      e.phase = Phase::NotRun;
      e.settled = r["settled"];
      e.digest = r.value("digest", "");
      e.at = at;
    }
    return;
  }
  if (r.contains("digest") && r["digest"].is_string()) e.digest = r["digest"].get<std::string>();
  if (state == "step") {
    e.phase = Phase::Interrupted;
    e.step = r.value("step", 0);
    e.stepName = r.value("name", "");
    e.last = DocumentWitnesses::FromJson(r.value("w", json::object()));
    if (e.step == 0) {
      e.first = e.last;
      e.plan = r.value("plan", json::object());
    }
  } else if (state == "done") {
    e.phase = Phase::Done;
    e.code = r.value("code", 200);
    e.answer = r.contains("answer") ? r["answer"].dump() : "{}";
    if (r.contains("answer") && r["answer"].is_object() && r["answer"].contains("settled"))
      e.settled = r["answer"]["settled"];
  } else if (state == "person") {
    e.phase = Phase::Person;
    e.why = r.value("why", "");
    e.seen = DocumentWitnesses::FromJson(r.value("w", json::object()));
  }
}

// The file comes before the memory: when Append or Flush throws, the entry keeps its former state.
void ReceiptJournal::Write(const json& line, bool flush) {
  // Called with the mutex held.
  log_->Append(line.dump() + "\n");
  if (flush) log_->Flush();
  Apply(line);
}

ReceiptJournal::Claim ReceiptJournal::TryClaim(const std::string& key, const std::string& digest, Entry* found) {
  std::lock_guard lock(mutex_);
  Expire();
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.phase == Phase::Unseen || it->second.phase == Phase::NotRun) {
    if (entries_.size() >= limits_.maxEntries) return Claim::Full;
    Entry& e = entries_[key];
    e = Entry{};
    e.phase = Phase::Running;
    e.digest = digest;
    e.at = Now();
    return Claim::Fresh;
  }
  if (found) *found = it->second;
  switch (it->second.phase) {
    case Phase::Running: return it->second.digest == digest ? Claim::Busy : Claim::OtherBody;
    case Phase::Done: return it->second.digest == digest ? Claim::Replay : Claim::OtherBody;
    case Phase::Interrupted: return Claim::Interrupted;
    case Phase::Person: return Claim::Person;
    case Phase::Unseen:
    case Phase::NotRun: break;
  }
  return Claim::Fresh;
}

// The step test keeps a receipt that has a line in the journal from being forgotten.
void ReceiptJournal::Unclaim(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.phase == Phase::Running && it->second.step < 0) entries_.erase(it);
}

void ReceiptJournal::Progress(const std::string& key, const std::string& digest, int step, const std::string& name,
                              const DocumentWitnesses& witnesses, const json& plan, bool durable) {
  std::lock_guard lock(mutex_);
  json line = {{"key", key}, {"digest", digest}, {"state", "step"}, {"step", step}, {"name", name},
               {"w", witnesses.ToJson()}, {"at", Now()}};
  if (step == 0) line["plan"] = plan;
  Write(line, durable);
  // Done under the same lock as Write, so no other thread sees the key as Interrupted in between.
  entries_[key].phase = Phase::Running;  // on the disk as interrupted until its answer
}

void ReceiptJournal::Answer(const std::string& key, int code, const std::string& answer) {
  std::lock_guard lock(mutex_);
  Write({{"key", key}, {"digest", entries_[key].digest}, {"state", "done"}, {"code", code},
         {"answer", json::parse(answer, nullptr, false)}, {"at", Now()}});
}

void ReceiptJournal::Release(const std::string& key, const json& settled) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  if (it->second.step < 0 && it->second.phase == Phase::Running) {
    entries_.erase(it);  // nothing of it on the disk
    return;
  }
  json line = {{"key", key}, {"state", "released"}, {"at", Now()}};
  if (settled.is_object()) {
    line["digest"] = it->second.digest;
    line["settled"] = settled;
  }
  Write(line);
  if (!settled.is_object()) entries_.erase(key);
}

void ReceiptJournal::NeedsPerson(const std::string& key, const std::string& why, const DocumentWitnesses& witnesses) {
  std::lock_guard lock(mutex_);
  Write({{"key", key}, {"digest", entries_[key].digest}, {"state", "person"}, {"why", why}, {"w", witnesses.ToJson()},
         {"at", Now()}});
}

// Changes memory alone: the key's latest line is already a step, which replays as Interrupted.
void ReceiptJournal::Interrupt(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.phase == Phase::Running && it->second.step >= 0)
    it->second.phase = Phase::Interrupted;
}

// Returns a copy, usable without the lock; an unknown key gives a default entry, Unseen with step
// -1.
ReceiptJournal::Entry ReceiptJournal::Inspect(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  return it == entries_.end() ? Entry{} : it->second;
}

std::vector<std::string> ReceiptJournal::KeysIn(Phase phase) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [key, e] : entries_)
    if (e.phase == phase) keys.push_back(key);
  return keys;
}

const char* PhaseName(ReceiptJournal::Phase phase) {
  switch (phase) {
    case ReceiptJournal::Phase::Unseen: return "unseen";
    case ReceiptJournal::Phase::Running: return "running";
    case ReceiptJournal::Phase::Interrupted: return "interrupted";
    case ReceiptJournal::Phase::Done: return "done";
    case ReceiptJournal::Phase::Person: return "person";
    case ReceiptJournal::Phase::NotRun: return "not run";
  }
  return "?";
}

}  // namespace kelunord::receipts
