#include "http/idempotency_store.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "http/durable_file.h"
#include "settings/token_digest.h"

namespace kelunord::http {
namespace {

using nlohmann::json;

int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The record of a file, or a null value when it is missing or unreadable.
json ReadRecord(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  json record = json::parse(text.str(), nullptr, false);
  return record.is_object() ? record : json(nullptr);
}

// Named by the key's digest: the key itself never reaches a path.
std::string NameOf(const std::string& key) { return settings::Sha256Hex(key); }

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
  std::filesystem::create_directories(dir_);
  Load();
}

std::filesystem::path IdempotencyStore::FileOf(const std::string& name) const { return dir_ / (name + ".json"); }

void IdempotencyStore::Load() {
  const int64_t now = now_();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const auto& path = entry.path();
    if (path.extension() == ".tmp") {
      // A write that never completed: its record was never in place.
      std::filesystem::remove(path, ec);
      continue;
    }
    if (path.extension() != ".json") continue;
    json record = ReadRecord(path);
    // An unreadable record is kept for a lifetime from now: it may stand for
    // a call whose outcome is unknown.
    const int64_t created = record.is_object() ? record.value("created", int64_t{0}) : now;
    if (now - created >= limits_.lifetime.count())
      std::filesystem::remove(path, ec);
    else
      Index(path.stem().string(), created);
  }
}

void IdempotencyStore::Index(const std::string& name, int64_t created) {
  Forget(name);
  created_[name] = created;
  byAge_.emplace(created, name);
}

void IdempotencyStore::Forget(const std::string& name) {
  auto it = created_.find(name);
  if (it == created_.end()) return;
  byAge_.erase({it->second, name});
  created_.erase(it);
}

void IdempotencyStore::DropExpired(int64_t now) {
  for (auto it = byAge_.begin(); it != byAge_.end() && now - it->first >= limits_.lifetime.count();) {
    const std::string name = it->second;
    ++it;
    if (inFlight_.count(name)) continue;  // its request still runs
    std::error_code ec;
    std::filesystem::remove(FileOf(name), ec);
    if (ec) continue;  // still on the disk: still counted, tried again at the next claim
    Forget(name);
  }
}

IdempotencyStore::Claim IdempotencyStore::Lookup(const std::string& key, const std::string& bodyDigest) {
  std::lock_guard lock(mutex_);
  const int64_t now = now_();
  DropExpired(now);
  const std::string name = NameOf(key);
  if (inFlight_.count(name)) return {State::Busy, {}};
  const auto file = FileOf(name);
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    json record = ReadRecord(file);
    if (!created_.count(name)) Index(name, record.is_object() ? record.value("created", now) : now);
    if (!record.is_object()) return {State::Unknown, {}};  // a damaged record: the call may have run
    if (record.value("key", "") == key && now - created_[name] < limits_.lifetime.count()) {
      if (record.value("body", "") != bodyDigest) return {State::OtherBody, {}};
      if (record.value("state", "") != "done") return {State::Unknown, {}};
      return {State::Recorded, {record.value("code", 500), record.value("reply", "")}};
    }
  }
  Forget(name);
  if (created_.size() >= limits_.maxRecords) return {State::Full, {}};
  inFlight_.insert(name);
  Index(name, now);
  return {State::Fresh, {}};
}

void IdempotencyStore::Write(const std::string& key, const std::string& bodyDigest, int64_t created,
                             const char* state, const RecordedReply* reply) {
  json record = {{"key", key}, {"body", bodyDigest}, {"created", created}, {"state", state}};
  if (reply) {
    record["code"] = reply->code;
    record["reply"] = reply->body;
  }
  WriteFileDurably(FileOf(NameOf(key)), record.dump());
}

void IdempotencyStore::MarkStarted(const std::string& key, const std::string& bodyDigest) {
  int64_t created;
  {
    std::lock_guard lock(mutex_);
    auto it = created_.find(NameOf(key));
    created = it != created_.end() ? it->second : now_();
  }
  Write(key, bodyDigest, created, "started", nullptr);
}

void IdempotencyStore::Record(const std::string& key, const std::string& bodyDigest, const RecordedReply& reply) {
  const std::string name = NameOf(key);
  int64_t created;
  {
    std::lock_guard lock(mutex_);
    auto it = created_.find(name);
    created = it != created_.end() ? it->second : now_();
  }
  try {
    Write(key, bodyDigest, created, "done", &reply);
  } catch (...) {
    // The started record stays: a retry finds the outcome unknown.
    std::lock_guard lock(mutex_);
    inFlight_.erase(name);
    throw;
  }
  std::lock_guard lock(mutex_);
  inFlight_.erase(name);
}

void IdempotencyStore::Release(const std::string& key) {
  const std::string name = NameOf(key);
  std::lock_guard lock(mutex_);
  if (!inFlight_.erase(name)) return;
  // A start record whose write failed half-way may be in place although the
  // request never ran; it must not make a retry look unknown.
  std::error_code ec;
  std::filesystem::remove(FileOf(name), ec);
  if (!ec) Forget(name);
}

size_t IdempotencyStore::Size() {
  std::lock_guard lock(mutex_);
  return created_.size();
}

}  // namespace kelunord::http
