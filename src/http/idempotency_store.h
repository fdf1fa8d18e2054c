#pragma once
// Requests with an Idempotency-Key run at most once. A key is written to the
// disk, flushed, before the driver is called, and its reply after; a retry
// gets the recorded reply, and a key whose reply was never recorded (the
// program died during the call) is never run again.
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace kelunord::http {

inline constexpr size_t kMaxKeyLength = 200;
inline constexpr std::chrono::hours kKeyLifetime{24};
// About 4 KiB each at most: a bound of 50,000 keeps the store under 200 MiB
// while leaving room for many busy days of keyed requests.
inline constexpr size_t kMaxKeyRecords = 50000;

// What a failed write of the store says to a client: Portuguese, no path.
std::string WriteFailureText(const std::exception& error);

// 1 to 200 printable ASCII characters.
bool ValidIdempotencyKey(const std::string& key);

struct RecordedReply {
  int code = 0;
  std::string body;
};

struct StoreLimits {
  std::chrono::seconds lifetime = std::chrono::duration_cast<std::chrono::seconds>(kKeyLifetime);
  size_t maxRecords = kMaxKeyRecords;
};

class IdempotencyStore {
 public:
  // One file per key in dir (created when missing). Temporaries left by an
  // interrupted write and keys older than the lifetime are removed here;
  // expired keys also whenever a new key is claimed.
  // clock: seconds since the epoch (the system clock when empty).
  using Clock = std::function<int64_t()>;
  explicit IdempotencyStore(std::filesystem::path dir, StoreLimits limits = {}, Clock clock = {});

  enum class State {
    Fresh,       // not known: claimed for this request, which must end with Record or Release
    Busy,        // another request with this key is in progress now
    Unknown,     // started earlier and never recorded: its outcome is unknown
    OtherBody,   // known with another request body
    Recorded,    // known with this body: `reply` holds the answer given
    Full,        // not known, and the store holds as many keys as it may: the request must not run
  };
  struct Claim {
    State state = State::Fresh;
    RecordedReply reply;
  };

  // bodyDigest identifies the request body (its SHA-256).
  Claim Lookup(const std::string& key, const std::string& bodyDigest);
  // Durably notes that the request is about to run (throws when it cannot,
  // and then the request must not run and the claim is to be released).
  void MarkStarted(const std::string& key, const std::string& bodyDigest);
  // Durably records the answer; the claim ends.
  void Record(const std::string& key, const std::string& bodyDigest, const RecordedReply& reply);
  // The request never ran (refused before its turn, or its start could not
  // be recorded): the claim ends, and the key is unknown again.
  void Release(const std::string& key);
  size_t Size();
  std::chrono::seconds Lifetime() const { return limits_.lifetime; }
  size_t MaxRecords() const { return limits_.maxRecords; }

 private:
  std::filesystem::path FileOf(const std::string& name) const;
  void Write(const std::string& key, const std::string& bodyDigest, int64_t created, const char* state,
             const RecordedReply* reply);
  void Load();
  void Index(const std::string& name, int64_t created);
  void Forget(const std::string& name);
  void DropExpired(int64_t now);

  const std::filesystem::path dir_;
  const StoreLimits limits_;
  const Clock now_;
  std::mutex mutex_;
  std::set<std::string> inFlight_;                   // names of claimed keys
  std::map<std::string, int64_t> created_;           // name -> creation time of every key held or claimed
  std::set<std::pair<int64_t, std::string>> byAge_;  // the same, oldest first
};

}  // namespace kelunord::http
