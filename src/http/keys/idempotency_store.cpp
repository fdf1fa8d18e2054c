#include "http/keys/idempotency_store.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/durable_file.h"
#include "platform/private_dir.h"
#include "settings/token_digest.h"

namespace kelunord::http {
namespace {

using nlohmann::json;


constexpr uint64_t kRewriteSlack = 1 << 20;  // dead bytes tolerated before a rewrite

int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Named by the key's digest: the key itself never reaches a path or an index.
std::string NameOf(const std::string& key) { return settings::Sha256Hex(key); }

std::string StartLine(const std::string& key, const std::string& body, int32_t number, int64_t created,
                      const std::string& witness, uint64_t call) {
  json line{{"key", key}, {"body", body}, {"number", number}, {"created", created}, {"state", "started"}};
  if (!witness.empty()) line["witness"] = json::parse(witness, nullptr, false);
  if (call) line["call"] = call;
  return line.dump() + "\n";
}

// The latest call noted when no key's start line says it: a call of anyone
// else, or, at the head of a rewritten log, where the count stood.
std::string CallLine(uint64_t call) { return json{{"state", "call"}, {"call", call}}.dump() + "\n"; }

std::string DoneLine(const std::string& key, const std::string& body, int32_t number, int64_t created,
                     const RecordedReply& reply) {
  return json{{"key", key},     {"body", body},       {"number", number},     {"created", created},
              {"state", "done"}, {"code", reply.code}, {"reply", reply.body}}
             .dump() +
         "\n";
}

}  // namespace

std::string WriteFailureText(const std::exception& error) {
  if (auto* system = dynamic_cast<const std::system_error*>(&error)) {
    if (system->code() == std::errc::no_space_on_device) return "disco cheio";
    return std::string("falha de gravação (") + system->what() + ")";
  }
  return "falha de gravação";
}

bool ValidIdempotencyKey(const std::string& key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (char c : key)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

IdempotencyStore::IdempotencyStore(std::filesystem::path dir, StoreLimits limits, Clock clock)
    : dir_(std::move(dir)), limits_(limits), now_(clock ? std::move(clock) : Clock(SystemNow)) {
  // Made for the monitor alone; anything another user put in its place (or
  // in it) is moved aside, so that only the monitor's own log is read.
  platform::EnsureOwnPrivateDir(dir_);
  Load();
}

IdempotencyStore::~IdempotencyStore() = default;

// Reads the log: the latest complete line of each key counts; a line cut
// short (the last one, never flushed) and expired keys are left out. Then the
// log is rewritten with the live keys alone.
void IdempotencyStore::Load() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec))
    if (entry.path().extension() == ".tmp") std::filesystem::remove(entry.path(), ec);  // a rewrite never finished

  const std::filesystem::path path = dir_ / kKeyLogName;
  const int64_t now = now_();
  uint64_t complete = 0;  // end of the last complete line
  {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    uint64_t offset = 0;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // no newline: cut short
      const uint64_t length = line.size() + 1;
      json record = json::parse(line, nullptr, false);
      if (record.is_object() && record.contains("call") && record["call"].is_number_unsigned())
        lastCall_ = std::max(lastCall_, record["call"].get<uint64_t>());
      if (record.is_object() && record.contains("key") && record["key"].is_string()) {
        const std::string key = record["key"].get<std::string>();
        const std::string name = NameOf(key);
        const std::string state = record.value("state", "");
        if (auto it = entries_.find(name); it != entries_.end()) Forget(it);
        if (state == "started" || state == "done") {
          Entry e;
          e.key = key;
          e.body = record.value("body", "");
          e.number = record.value("number", -1);
          e.created = record.value("created", now);
          e.phase = state == "done" ? Entry::Phase::Done : Entry::Phase::Started;
          if (record.contains("witness") && record["witness"].is_object()) e.witness = record["witness"].dump();
          if (record.contains("call") && record["call"].is_number_unsigned()) e.call = record["call"].get<uint64_t>();
          e.offset = offset;
          e.length = length;
          liveBytes_ += length;
          (e.phase == Entry::Phase::Done ? byAge_ : unknown_).emplace(e.created, name);
          entries_.emplace(name, std::move(e));
        }
      }
      offset += length;
      complete = offset;
    }
  }
  log_ = std::make_unique<platform::AppendLog>(path, complete);
  durableUpTo_ = complete;
  // The latest call may be a key's whose outcome is unknown: the next call
  // of anyone else is noted before it runs.
  for (const auto& [created, name] : unknown_) afterKeyedCall_ = afterKeyedCall_ || Judgeable(entries_.at(name));
  const auto older = TakeOverRecordFiles(now);
  DropExpired(now);
  try {
    Rewrite();
  } catch (const std::system_error&) {
    // No room for a fresh copy (a full disk): the log as it stands serves.
    return;
  }
  for (const auto& file : older) std::filesystem::remove(file, ec);
}

// Earlier versions kept a file <digest>.json per key: their keys join the
// log (whose rewrite makes them durable before the files go).
std::vector<std::filesystem::path> IdempotencyStore::TakeOverRecordFiles(int64_t now) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    json record = json::parse(text, nullptr, false);
    // An unreadable one stays where it is, for a person to look at.
    if (!record.is_object() || !record.contains("key") || !record["key"].is_string()) continue;
    files.push_back(entry.path());
    const std::string key = record["key"].get<std::string>();
    const std::string name = NameOf(key);
    if (entries_.count(name)) continue;
    Entry e;
    e.key = key;
    e.body = record.value("body", "");
    e.created = record.value("created", now);
    const bool done = record.value("state", "") == "done";
    e.phase = done ? Entry::Phase::Done : Entry::Phase::Started;
    Append(name, e,
           done ? DoneLine(key, e.body, e.number, e.created, {record.value("code", 500), record.value("reply", "")})
                : StartLine(key, e.body, e.number, e.created, "", 0));
    (done ? byAge_ : unknown_).emplace(e.created, name);
    entries_.emplace(name, std::move(e));
  }
  return files;
}

// Writes the live keys' latest lines into a new log that replaces the old one.
void IdempotencyStore::Rewrite() {
  // Where the count of calls stood: a key's call stays the latest only if it was.
  std::string text = lastCall_ ? CallLine(lastCall_) : std::string();
  std::map<std::string, std::pair<uint64_t, uint64_t>> placed;
  for (const auto& [name, e] : entries_) {
    if (e.phase == Entry::Phase::Claimed) continue;
    std::string line = log_->ReadAt(e.offset, e.length);
    placed[name] = {text.size(), line.size()};
    text += line;
  }
  const std::filesystem::path path = dir_ / kKeyLogName;
  // The old log is closed while the new one takes its name (Windows renames
  // over no open file), and reopened as it was should that fail.
  const uint64_t oldSize = log_->Size();
  log_.reset();
  try {
    platform::WriteFileDurably(path, text);
  } catch (const std::system_error&) {
    // Failed before the rename (the old log is whole), or after it (only
    // the directory's flush: the new log is in place). The new log is never
    // longer than the old one, and of the same length only with the same lines.
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != text.size() || ec) {
      log_ = std::make_unique<platform::AppendLog>(path, oldSize);
      throw;
    }
  }
  log_ = std::make_unique<platform::AppendLog>(path, text.size());
  for (auto& [name, where] : placed) {
    entries_[name].offset = where.first;
    entries_[name].length = where.second;
  }
  liveBytes_ = text.size();
  durableUpTo_ = text.size();
  rewriteAfter_ = std::max<uint64_t>(liveBytes_, kRewriteSlack);
}

// After a write: a rewrite once dead lines outweigh the live ones. A failed
// rewrite leaves the old log in use and is tried again after as many dead
// bytes more.
void IdempotencyStore::MaybeRewrite() {
  if (!log_ || log_->Size() - liveBytes_ <= rewriteAfter_) return;
  try {
    Rewrite();
  } catch (const std::system_error&) {
    if (!log_) throw;  // the new log is in place but cannot be opened: nothing more can be written
    rewriteAfter_ = log_->Size() - liveBytes_ + std::max<uint64_t>(liveBytes_, kRewriteSlack);
  }
}

void IdempotencyStore::Append(const std::string& name, Entry& entry, const std::string& line) {
  if (!log_) throw std::system_error(std::make_error_code(std::errc::io_error), "log");
  const uint64_t offset = log_->Append(line);
  if (entry.phase != Entry::Phase::Claimed) liveBytes_ -= entry.length;
  entry.offset = offset;
  entry.length = line.size();
  liveBytes_ += line.size();
  (void)name;
}

void IdempotencyStore::DropExpired(int64_t now) {
  // Unknown keys are not in byAge_: they stay until a person settles them.
  for (auto it = byAge_.begin(); it != byAge_.end() && now - it->first >= limits_.lifetime.count();) {
    const std::string name = it->second;
    ++it;
    auto e = entries_.find(name);
    if (e->second.inFlight) continue;  // its request still runs
    Forget(e);
  }
}

void IdempotencyStore::Forget(std::map<std::string, Entry>::iterator it) {
  const Entry& e = it->second;
  if (e.phase != Entry::Phase::Claimed) liveBytes_ -= e.length;
  byAge_.erase({e.created, it->first});
  unknown_.erase({e.created, it->first});
  entries_.erase(it);
}

bool IdempotencyStore::Judgeable(const Entry& entry) const {
  return entry.phase == Entry::Phase::Started && !entry.inFlight && !entry.witness.empty() && entry.call != 0 &&
         entry.call == lastCall_;
}

RecordedReply IdempotencyStore::ReplyOf(const Entry& entry) const {
  if (entry.pending) return *entry.pending;
  json record = json::parse(log_ ? log_->ReadAt(entry.offset, entry.length) : std::string(), nullptr, false);
  if (!record.is_object()) return {500, ""};
  return {record.value("code", 500), record.value("reply", "")};
}

IdempotencyStore::Claim IdempotencyStore::Lookup(const std::string& key, const std::string& bodyDigest,
                                                 int32_t number) {
  std::lock_guard lock(mutex_);
  const int64_t now = now_();
  DropExpired(now);
  const std::string name = NameOf(key);
  auto it = entries_.find(name);
  if (it != entries_.end() && it->second.key == key) {
    const Entry& e = it->second;
    if (e.inFlight) return {State::Busy, {}};
    if (e.body != bodyDigest) return {State::OtherBody, {}};
    if (e.phase != Entry::Phase::Done) return {State::Unknown, {}};
    return {State::Recorded, ReplyOf(e)};
  }
  if (entries_.size() >= limits_.maxRecords) return {State::Full, {}};
  Entry e;
  e.key = key;
  e.body = bodyDigest;
  e.number = number;
  e.created = now;
  e.inFlight = true;
  byAge_.emplace(now, name);
  entries_[name] = std::move(e);
  return {State::Fresh, {}};
}

void IdempotencyStore::MarkStarted(const std::string& key, const std::string& bodyDigest, int32_t number,
                                   const std::string& witness) {
  std::lock_guard lock(mutex_);
  const std::string name = NameOf(key);
  Entry& e = entries_.at(name);
  e.number = number;
  e.witness = witness;
  Append(name, e, StartLine(key, bodyDigest, number, e.created, witness, lastCall_ + 1));
  e.call = ++lastCall_;
  e.phase = Entry::Phase::Started;
  afterKeyedCall_ = true;
  ownCall_ = name;
}

void IdempotencyStore::BeforePrinterCall() {
  std::lock_guard lock(mutex_);
  if (!ownCall_.empty() || !afterKeyedCall_) return;
  if (!log_) throw std::system_error(std::make_error_code(std::errc::io_error), "log");
  log_->Append(CallLine(lastCall_ + 1));
  const uint64_t end = log_->Size();
  log_->Flush();
  ++flushes_;
  durableUpTo_ = end;
  ++lastCall_;
  afterKeyedCall_ = false;
}

void IdempotencyStore::MakeDurable(const std::string& key) {
  std::lock_guard lock(mutex_);
  const Entry& e = entries_.at(NameOf(key));
  if (durableUpTo_ >= e.offset + e.length) return;  // a flush for another key took it along
  const uint64_t end = log_->Size();
  log_->Flush();
  ++flushes_;
  durableUpTo_ = end;
}

void IdempotencyStore::Answer(const std::string& key, const RecordedReply& reply) {
  std::lock_guard lock(mutex_);
  const std::string name = NameOf(key);
  Entry& e = entries_.at(name);
  e.inFlight = false;
  e.phase = Entry::Phase::Done;
  e.pending = reply;
  if (ownCall_ == name) ownCall_.clear();
}

void IdempotencyStore::Record(const std::string& key) {
  std::lock_guard lock(mutex_);
  const std::string name = NameOf(key);
  auto it = entries_.find(name);
  if (it == entries_.end() || !it->second.pending) return;  // expired meanwhile
  Entry& e = it->second;
  Append(name, e, DoneLine(key, e.body, e.number, e.created, *e.pending));
  e.pending.reset();
  MaybeRewrite();
}

void IdempotencyStore::Release(const std::string& key) {
  std::lock_guard lock(mutex_);
  const std::string name = NameOf(key);
  auto it = entries_.find(name);
  if (it == entries_.end() || !it->second.inFlight) return;
  if (ownCall_ == name) ownCall_.clear();
  Entry& e = it->second;
  if (e.phase == Entry::Phase::Started) {
    // Its start line may be in the log: the request never ran, and a retry
    // must not find it unknown. Should this line be lost, the key only
    // stays unknown.
    try {
      Append(name, e, json{{"key", key}, {"state", "released"}}.dump() + "\n");
    } catch (const std::system_error&) {
      e.inFlight = false;
      byAge_.erase({e.created, name});
      unknown_.emplace(e.created, name);
      return;
    }
  }
  Forget(it);
}

IdempotencyStore::KeyState IdempotencyStore::Inspect(const std::string& key) {
  std::lock_guard lock(mutex_);
  DropExpired(now_());
  auto it = entries_.find(NameOf(key));
  if (it == entries_.end() || it->second.key != key) return {};
  const Entry& e = it->second;
  KeyState state;
  state.number = e.number;
  state.created = e.created;
  if (e.inFlight) {
    state.phase = KeyState::Phase::Running;
  } else if (e.phase == Entry::Phase::Done) {
    state.phase = KeyState::Phase::Done;
    state.reply = ReplyOf(e);
  } else {
    state.phase = KeyState::Phase::Unknown;
    state.witness = e.witness;
    state.judgeable = Judgeable(e);
  }
  return state;
}

IdempotencyStore::KeyState::Phase IdempotencyStore::Settle(const std::string& key, bool done,
                                                           const RecordedReply& reply) {
  std::lock_guard lock(mutex_);
  DropExpired(now_());
  const std::string name = NameOf(key);
  auto it = entries_.find(name);
  if (it == entries_.end() || it->second.key != key) return KeyState::Phase::Unseen;
  Entry& e = it->second;
  if (e.inFlight) return KeyState::Phase::Running;
  if (e.phase == Entry::Phase::Done) return KeyState::Phase::Done;
  if (done) {
    Append(name, e, DoneLine(key, e.body, e.number, e.created, reply));
    e.phase = Entry::Phase::Done;
    unknown_.erase({e.created, name});
    byAge_.emplace(e.created, name);
  } else {
    Append(name, e, json{{"key", key}, {"state", "released"}}.dump() + "\n");
    Forget(it);
  }
  // A settlement is a person's decision: it is kept like a start.
  log_->Flush();
  ++flushes_;
  durableUpTo_ = log_->Size();
  return KeyState::Phase::Unknown;
}

std::vector<IdempotencyStore::UnknownKey> IdempotencyStore::UnknownKeys(size_t limit) {
  std::lock_guard lock(mutex_);
  std::vector<UnknownKey> keys;
  for (auto it = unknown_.begin(); it != unknown_.end() && keys.size() < limit; ++it) {
    const Entry& e = entries_.at(it->second);
    keys.push_back({e.key, e.number, e.created});
  }
  return keys;
}

std::vector<std::string> IdempotencyStore::JudgeableKeys() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  // Only a key that started the latest call can be judged; the index of
  // unknown keys is small next to the store, and this runs at Start.
  for (const auto& [created, name] : unknown_)
    if (const Entry& e = entries_.at(name); Judgeable(e)) keys.push_back(e.key);
  return keys;
}

size_t IdempotencyStore::UnknownCount() {
  std::lock_guard lock(mutex_);
  return unknown_.size();
}

size_t IdempotencyStore::Size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

uint64_t IdempotencyStore::Flushes() {
  std::lock_guard lock(mutex_);
  return flushes_;
}

}  // namespace kelunord::http
