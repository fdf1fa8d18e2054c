#pragma once
// One keyed request's hold on its key, from the look-up to the answer: the
// key claimed, its start on the disk before the driver is called, the answer
// kept for retries and its line written after it went out. Whichever way a
// request leaves before its answer (refused by the queue, the bridge
// stopped, its start not durable), the claim's end lets the key go, so that
// a retry runs it.
#include <cstdint>
#include <string>

#include "http/keys/idempotency_store.h"

namespace kelunord::http {

class KeyClaim {
 public:
  // A request without a key: every step does nothing.
  KeyClaim() = default;
  // Looks the key up; one the store does not know is claimed for this
  // request (Found().state is Fresh).
  KeyClaim(IdempotencyStore& store, std::string key, std::string bodyDigest, int32_t number);
  KeyClaim(KeyClaim&& other) noexcept;
  KeyClaim& operator=(KeyClaim&& other) noexcept;
  KeyClaim(const KeyClaim&) = delete;
  KeyClaim& operator=(const KeyClaim&) = delete;
  // Unanswered: the key is let go. Answered: the answer's line is written.
  ~KeyClaim();

  // What the look-up found.
  const IdempotencyStore::Claim& Found() const { return found_; }

  // On the bridge's thread, just before the driver is called: the start line
  // with what the printer's witnesses read (a JSON object; empty when none),
  // on the disk. Throws when it cannot be written or flushed: the request
  // must not run.
  void Start(const std::string& witness);
  // The request's answer. A 5xx says that it did not run: the key is let go,
  // and a retry runs it. Any other answer is the key's from now on: a retry
  // gets it at once, and its line is written at the claim's end (after the
  // answer went out).
  void Answer(int code, const std::string& body);

 private:
  enum class Step { None, Claimed, Answered };
  void End() noexcept;

  IdempotencyStore* store_ = nullptr;
  std::string key_;
  std::string bodyDigest_;
  int32_t number_ = -1;
  IdempotencyStore::Claim found_;
  Step step_ = Step::None;
};

}  // namespace kelunord::http
