#pragma once
// Requests with an Idempotency-Key run at most once. A key is written to the
// disk, flushed, before the driver is called, and its reply after; a retry
// gets the recorded reply, and a key whose reply was never recorded (the
// program died during the call) is never run again.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace kelunord::http {

inline constexpr size_t kMaxKeyLength = 200;
inline constexpr std::chrono::hours kKeyLifetime{24};

// 1 to 200 printable ASCII characters.
bool ValidIdempotencyKey(const std::string& key);

struct RecordedReply {
  int code = 0;
  std::string body;
};

class IdempotencyStore {
 public:
  // One file per key in dir (created when missing); keys older than the
  // lifetime are dropped here and whenever they are looked up.
  explicit IdempotencyStore(std::filesystem::path dir,
                            std::chrono::seconds lifetime = std::chrono::duration_cast<std::chrono::seconds>(kKeyLifetime));

  enum class State {
    Fresh,       // not known: claimed for this request, which must end with Record or Release
    Busy,        // another request with this key is in progress now
    Unknown,     // started earlier and never recorded: its outcome is unknown
    OtherBody,   // known with another request body
    Recorded,    // known with this body: `reply` holds the answer given
  };
  struct Claim {
    State state = State::Fresh;
    RecordedReply reply;
  };

  // bodyDigest identifies the request body (its SHA-256).
  Claim Lookup(const std::string& key, const std::string& bodyDigest);
  // Durably notes that the request is about to run (throws when it cannot,
  // and then the request must not run).
  void MarkStarted(const std::string& key, const std::string& bodyDigest);
  // Durably records the answer; the claim ends.
  void Record(const std::string& key, const std::string& bodyDigest, const RecordedReply& reply);
  // The request never ran (refused before its turn): the claim ends, and the
  // key is unknown again.
  void Release(const std::string& key);
  // How many keys are kept, for the metrics.
  size_t Size();

 private:
  std::filesystem::path FileOf(const std::string& key) const;
  void Write(const std::string& key, const std::string& bodyDigest, const char* state, const RecordedReply* reply);
  void DropExpired();

  const std::filesystem::path dir_;
  const std::chrono::seconds lifetime_;
  std::mutex mutex_;
  std::set<std::string> inFlight_;
};

}  // namespace kelunord::http
