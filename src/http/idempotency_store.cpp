#include "http/idempotency_store.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "http/durable_file.h"
#include "settings/token_digest.h"

namespace kelunord::http {
namespace {

using nlohmann::json;

int64_t Now() {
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

}  // namespace

bool ValidIdempotencyKey(const std::string& key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (char c : key)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

IdempotencyStore::IdempotencyStore(std::filesystem::path dir, std::chrono::seconds lifetime)
    : dir_(std::move(dir)), lifetime_(lifetime) {
  std::filesystem::create_directories(dir_);
  DropExpired();
}

// Named by the key's digest: the key itself never reaches a path.
std::filesystem::path IdempotencyStore::FileOf(const std::string& key) const {
  return dir_ / (settings::Sha256Hex(key) + ".json");
}

void IdempotencyStore::DropExpired() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    if (entry.path().extension() != ".json") continue;
    json record = ReadRecord(entry.path());
    // An unreadable record is kept: it may stand for a call whose outcome is unknown.
    if (record.is_object() && Now() - record.value("created", int64_t{0}) >= lifetime_.count())
      std::filesystem::remove(entry.path(), ec);
  }
}

IdempotencyStore::Claim IdempotencyStore::Lookup(const std::string& key, const std::string& bodyDigest) {
  std::lock_guard lock(mutex_);
  if (inFlight_.count(key)) return {State::Busy, {}};
  const auto file = FileOf(key);
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    json record = ReadRecord(file);
    if (!record.is_object()) return {State::Unknown, {}};  // a torn write: the call may have run
    if (Now() - record.value("created", int64_t{0}) < lifetime_.count()) {
      if (record.value("body", "") != bodyDigest) return {State::OtherBody, {}};
      if (record.value("state", "") != "done") return {State::Unknown, {}};
      return {State::Recorded, {record.value("code", 500), record.value("reply", "")}};
    }
    std::filesystem::remove(file, ec);
  }
  inFlight_.insert(key);
  return {State::Fresh, {}};
}

void IdempotencyStore::Write(const std::string& key, const std::string& bodyDigest, const char* state,
                             const RecordedReply* reply) {
  json record = {{"key", key}, {"body", bodyDigest}, {"created", Now()}, {"state", state}};
  if (reply) {
    record["code"] = reply->code;
    record["reply"] = reply->body;
  }
  WriteFileDurably(FileOf(key), record.dump());
}

void IdempotencyStore::MarkStarted(const std::string& key, const std::string& bodyDigest) {
  Write(key, bodyDigest, "started", nullptr);
}

void IdempotencyStore::Record(const std::string& key, const std::string& bodyDigest, const RecordedReply& reply) {
  try {
    Write(key, bodyDigest, "done", &reply);
  } catch (...) {
    Release(key);
    throw;
  }
  Release(key);
}

void IdempotencyStore::Release(const std::string& key) {
  std::lock_guard lock(mutex_);
  inFlight_.erase(key);
}

size_t IdempotencyStore::Size() {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec))
    if (entry.path().extension() == ".json") ++n;
  return n;
}

}  // namespace kelunord::http
