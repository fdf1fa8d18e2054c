#pragma once
// Settles keys whose outcome a crash left unknown, from the printer's own
// witnesses: what they read before the key's call against what they read now.
// The store says which keys may be judged at all (the key's call is the
// latest that reached the printer); every other unknown key waits for a
// person.
#include <string>

#include "http/handoff/bridge_call.h"
#include "http/keys/idempotency_store.h"
#include "http/pages/request_log.h"

namespace kelunord::http {

class KeySettlement {
 public:
  // log: where settlements are shown (the status page's), or nullptr.
  KeySettlement(IdempotencyStore& store, WitnessHooks hooks, RequestLog* log)
      : store_(store), hooks_(std::move(hooks)), log_(log) {}

  bool CanRead() const { return static_cast<bool>(hooks_.read); }
  // On the bridge's thread, before it serves anything after a Start: every
  // key that may be judged.
  void SettleAll();
  // On the bridge's thread: the one key, when it may be judged.
  void Settle(const std::string& key);

 private:
  IdempotencyStore& store_;
  WitnessHooks hooks_;
  RequestLog* log_;
};

}  // namespace kelunord::http
