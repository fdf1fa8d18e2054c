#include "http/keys/idempotency_store.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/private_dir.h"
#include "settings/token_digest.h"

namespace kelunord::http {
namespace {

constexpr uint64_t kRewriteSlack = 1 << 20;  // dead bytes tolerated before a rewrite

int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The store is indexed by the key's digest: the key itself never reaches a
// path or an index.
std::string KeyDigest(const std::string& key) { return settings::Sha256Hex(key); }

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

  const int64_t now = now_();
  log_ = std::make_unique<KeyLog>(
      dir_, [&](const KeyLine& line, uint64_t offset, uint64_t length) { LoadLine(line, offset, length, now); });
  // The latest call may be a key's whose outcome is unknown: the next call
  // of anyone else is noted before it runs.
  for (const auto& [created, digest] : unknown_)
    afterKeyedCall_ = afterKeyedCall_ || Judgeable(entries_.at(digest));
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

void IdempotencyStore::LoadLine(const KeyLine& line, uint64_t offset, uint64_t length, int64_t now) {
  lastCall_ = std::max(lastCall_, line.call);
  if (line.key.empty()) return;
  const std::string digest = KeyDigest(line.key);
  if (auto it = entries_.find(digest); it != entries_.end()) Forget(it);
  const bool settledNotRun = line.kind == KeyLine::Kind::Released && !line.settled.empty();
  if (line.kind != KeyLine::Kind::Started && line.kind != KeyLine::Kind::Done && !settledNotRun) return;  // released
  Entry e;
  e.key = line.key;
  e.body = line.body;
  e.number = line.number;
  e.created = line.hasCreated ? line.created : now;
  e.phase = settledNotRun                       ? Entry::Phase::NotRun
            : line.kind == KeyLine::Kind::Done ? Entry::Phase::Done
                                               : Entry::Phase::Started;
  e.settled = line.settled;
  e.settledAt = line.settledAt;
  e.witness = line.witness;
  e.call = line.call;
  e.offset = offset;
  e.length = length;
  liveBytes_ += length;
  if (e.phase == Entry::Phase::Started)
    unknown_.emplace(e.created, digest);
  else
    byAge_.emplace(Since(e), digest);
  entries_.emplace(digest, std::move(e));
}

// Earlier versions kept a file <digest>.json per key: their keys join the
// log (whose rewrite makes them durable before the files go).
std::vector<std::filesystem::path> IdempotencyStore::TakeOverRecordFiles(int64_t now) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const KeyLine record = ParseKeyLine(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    // An unreadable one stays where it is, for a person to look at.
    if (record.key.empty()) continue;
    files.push_back(entry.path());
    const std::string digest = KeyDigest(record.key);
    if (entries_.count(digest)) continue;
    Entry e;
    e.key = record.key;
    e.body = record.body;
    e.created = record.hasCreated ? record.created : now;
    const bool done = record.kind == KeyLine::Kind::Done;
    e.phase = done ? Entry::Phase::Done : Entry::Phase::Started;
    Append(e, done ? DoneLine(e.key, e.body, e.number, e.created, record.reply)
                   : StartLine(e.key, e.body, e.number, e.created, "", 0));
    (done ? byAge_ : unknown_).emplace(e.created, digest);
    entries_.emplace(digest, std::move(e));
  }
  return files;
}

// Writes the live keys' latest lines into a new log that replaces the old one.
void IdempotencyStore::Rewrite() {
  // Where the count of calls stood: a key's call stays the latest only if it was.
  std::string text = lastCall_ ? CallLine(lastCall_) : std::string();
  std::map<std::string, std::pair<uint64_t, uint64_t>> placed;
  for (const auto& [digest, e] : entries_) {
    if (e.phase == Entry::Phase::Claimed) continue;
    std::string line = log_->ReadAt(e.offset, e.length);
    placed[digest] = {text.size(), line.size()};
    text += line;
  }
  log_->Replace(text);
  for (auto& [digest, where] : placed) {
    entries_[digest].offset = where.first;
    entries_[digest].length = where.second;
  }
  liveBytes_ = text.size();
  rewriteAfter_ = std::max<uint64_t>(liveBytes_, kRewriteSlack);
}

// After a write: a rewrite once dead lines outweigh the live ones. A failed
// rewrite leaves the old log in use and is tried again after as many dead
// bytes more.
void IdempotencyStore::MaybeRewrite() {
  if (!log_->Open() || log_->Size() - liveBytes_ <= rewriteAfter_) return;
  try {
    Rewrite();
  } catch (const std::system_error&) {
    if (!log_->Open()) throw;  // the new log is in place but cannot be opened: nothing more can be written
    rewriteAfter_ = log_->Size() - liveBytes_ + std::max<uint64_t>(liveBytes_, kRewriteSlack);
  }
}

void IdempotencyStore::Append(Entry& entry, const std::string& line) {
  const uint64_t offset = log_->Append(line);
  if (entry.phase != Entry::Phase::Claimed) liveBytes_ -= entry.length;
  entry.offset = offset;
  entry.length = line.size();
  liveBytes_ += line.size();
}

void IdempotencyStore::DropExpired(int64_t now) {
  // Unknown keys are not in byAge_: they stay until a person settles them.
  for (auto it = byAge_.begin(); it != byAge_.end() && now - it->first >= limits_.lifetime.count();) {
    const std::string digest = it->second;
    ++it;
    auto e = entries_.find(digest);
    if (e->second.inFlight) continue;  // its request still runs
    Forget(e);
  }
}

void IdempotencyStore::Forget(Entries::iterator it) {
  const Entry& e = it->second;
  if (e.phase != Entry::Phase::Claimed) liveBytes_ -= e.length;
  byAge_.erase({Since(e), it->first});
  unknown_.erase({e.created, it->first});
  entries_.erase(it);
}

IdempotencyStore::Entries::iterator IdempotencyStore::Find(const std::string& key) {
  auto it = entries_.find(KeyDigest(key));
  return it != entries_.end() && it->second.key == key ? it : entries_.end();
}

bool IdempotencyStore::Judgeable(const Entry& entry) const {
  return entry.phase == Entry::Phase::Started && !entry.inFlight && !entry.witness.empty() && entry.call != 0 &&
         entry.call == lastCall_;
}

RecordedReply IdempotencyStore::ReplyOf(const Entry& entry) const {
  if (entry.pending) return *entry.pending;
  return ParseKeyLine(log_->ReadAt(entry.offset, entry.length)).reply;
}

IdempotencyStore::Claim IdempotencyStore::Lookup(const std::string& key, const std::string& bodyDigest,
                                                 int32_t number) {
  std::lock_guard lock(mutex_);
  const int64_t now = now_();
  DropExpired(now);
  Claim claim;
  auto it = Find(key);
  // Settled "not run": the retry runs once, as a key never seen.
  if (it != entries_.end() && it->second.phase == Entry::Phase::NotRun) {
    Forget(it);
    it = entries_.end();
  }
  if (it != entries_.end()) {
    const Entry& e = it->second;
    if (e.inFlight) {
      claim.state = State::Busy;
    } else if (e.body != bodyDigest) {
      claim.state = State::OtherBody;
    } else if (e.phase != Entry::Phase::Done) {
      claim.state = State::Unknown;
      claim.number = e.number;
      claim.created = e.created;
      claim.judgeable = Judgeable(e);
    } else {
      claim.state = State::Recorded;
      claim.reply = ReplyOf(e);
    }
    return claim;
  }
  if (entries_.size() >= limits_.maxRecords) {
    claim.state = State::Full;
    return claim;
  }
  const std::string digest = KeyDigest(key);
  Entry e;
  e.key = key;
  e.body = bodyDigest;
  e.number = number;
  e.created = now;
  e.inFlight = true;
  byAge_.emplace(now, digest);
  entries_[digest] = std::move(e);
  return claim;
}

void IdempotencyStore::MarkStarted(const std::string& key, const std::string& bodyDigest, int32_t number,
                                   const std::string& witness) {
  std::lock_guard lock(mutex_);
  const std::string digest = KeyDigest(key);
  Entry& e = entries_.at(digest);
  e.number = number;
  e.witness = witness;
  Append(e, StartLine(key, bodyDigest, number, e.created, witness, lastCall_ + 1));
  e.call = ++lastCall_;
  e.phase = Entry::Phase::Started;
  afterKeyedCall_ = true;
  ownCall_ = digest;
}

void IdempotencyStore::BeforePrinterCall() {
  std::lock_guard lock(mutex_);
  if (!ownCall_.empty() || !afterKeyedCall_) return;
  log_->Append(CallLine(lastCall_ + 1));
  log_->Flush();
  ++lastCall_;
  afterKeyedCall_ = false;
}

void IdempotencyStore::MakeDurable(const std::string& key) {
  std::lock_guard lock(mutex_);
  const Entry& e = entries_.at(KeyDigest(key));
  log_->MakeDurable(e.offset + e.length);
}

void IdempotencyStore::Answer(const std::string& key, const RecordedReply& reply) {
  std::lock_guard lock(mutex_);
  const std::string digest = KeyDigest(key);
  Entry& e = entries_.at(digest);
  e.inFlight = false;
  e.phase = Entry::Phase::Done;
  e.pending = reply;
  if (ownCall_ == digest) ownCall_.clear();
}

void IdempotencyStore::Record(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = Find(key);
  if (it == entries_.end() || !it->second.pending) return;  // expired meanwhile
  Entry& e = it->second;
  Append(e, DoneLine(key, e.body, e.number, e.created, *e.pending));
  e.pending.reset();
  MaybeRewrite();
}

void IdempotencyStore::Release(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = Find(key);
  if (it == entries_.end() || !it->second.inFlight) return;
  if (ownCall_ == it->first) ownCall_.clear();
  Entry& e = it->second;
  if (e.phase == Entry::Phase::Started) {
    // Its start line may be in the log: the request never ran, and a retry
    // must not find it unknown. Should this line be lost, the key only
    // stays unknown.
    try {
      Append(e, ReleasedLine(key));
    } catch (const std::system_error&) {
      e.inFlight = false;
      byAge_.erase({e.created, it->first});
      unknown_.emplace(e.created, it->first);
      return;
    }
  }
  Forget(it);
}

IdempotencyStore::KeyState IdempotencyStore::Inspect(const std::string& key) {
  std::lock_guard lock(mutex_);
  DropExpired(now_());
  auto it = Find(key);
  if (it == entries_.end()) return {};
  const Entry& e = it->second;
  KeyState state;
  state.number = e.number;
  state.created = e.created;
  state.settled = e.settled;
  state.expires = Since(e) + limits_.lifetime.count();
  if (e.inFlight) {
    state.phase = KeyState::Phase::Running;
  } else if (e.phase == Entry::Phase::Done) {
    state.phase = KeyState::Phase::Done;
    state.reply = ReplyOf(e);
  } else if (e.phase == Entry::Phase::NotRun) {
    state.phase = KeyState::Phase::NotRun;
  } else {
    state.phase = KeyState::Phase::Unknown;
    state.witness = e.witness;
    state.judgeable = Judgeable(e);
  }
  return state;
}

IdempotencyStore::KeyState::Phase IdempotencyStore::Settle(const std::string& key, bool done,
                                                           const RecordedReply& reply, const std::string& settled) {
  std::lock_guard lock(mutex_);
  const int64_t now = now_();
  DropExpired(now);
  auto it = Find(key);
  if (it == entries_.end()) return KeyState::Phase::Unseen;
  Entry& e = it->second;
  if (e.inFlight) return KeyState::Phase::Running;
  if (e.phase == Entry::Phase::Done) return KeyState::Phase::Done;
  if (e.phase == Entry::Phase::NotRun) return KeyState::Phase::NotRun;
  // Kept a lifetime from the decision: a key left unknown for days is
  // older than that when it is settled.
  Append(e, done ? DoneLine(key, e.body, e.number, e.created, reply, settled, now)
                 : SettledNotRunLine(key, e.body, e.number, e.created, settled, now));
  e.phase = done ? Entry::Phase::Done : Entry::Phase::NotRun;
  e.settled = settled;
  e.settledAt = now;
  e.witness.clear();
  unknown_.erase({e.created, it->first});
  byAge_.emplace(Since(e), it->first);
  // A settlement is a person's decision: it is kept like a start.
  log_->Flush();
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
  for (const auto& [created, digest] : unknown_)
    if (const Entry& e = entries_.at(digest); Judgeable(e)) keys.push_back(e.key);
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
  return log_->Flushes();
}

}  // namespace kelunord::http
