#include "http/keys/key_claim.h"

#include <utility>

namespace kelunord::http {

KeyClaim::KeyClaim(IdempotencyStore& store, std::string key, std::string bodyDigest, int32_t number)
    : store_(&store), key_(std::move(key)), bodyDigest_(std::move(bodyDigest)), number_(number) {
  found_ = store.Lookup(key_, bodyDigest_, number_);
  if (found_.state == IdempotencyStore::State::Fresh) step_ = Step::Claimed;
}

KeyClaim::KeyClaim(KeyClaim&& other) noexcept { *this = std::move(other); }

KeyClaim& KeyClaim::operator=(KeyClaim&& other) noexcept {
  if (this == &other) return *this;
  End();
  store_ = other.store_;
  key_ = std::move(other.key_);
  bodyDigest_ = std::move(other.bodyDigest_);
  number_ = other.number_;
  found_ = std::move(other.found_);
  step_ = std::exchange(other.step_, Step::None);
  return *this;
}

KeyClaim::~KeyClaim() { End(); }

void KeyClaim::Start(const std::string& witness) {
  if (step_ != Step::Claimed) return;
  store_->MarkStarted(key_, bodyDigest_, number_, witness);
  store_->MakeDurable(key_);
}

void KeyClaim::Answer(int code, const std::string& body) {
  if (step_ != Step::Claimed) return;
  if (code >= 500) {
    End();
    return;
  }
  store_->Answer(key_, {code, body});
  step_ = Step::Answered;
}

void KeyClaim::End() noexcept {
  const Step step = std::exchange(step_, Step::None);
  try {
    if (step == Step::Claimed) store_->Release(key_);
    if (step == Step::Answered) store_->Record(key_);
  } catch (const std::exception&) {
    // Not released: the key stays claimed until the program ends, and a retry
    // meanwhile is told that it is in progress. Not recorded: the answer went
    // out and a retry gets it while the program runs; after a restart the
    // outcome is unknown, as after a crash before the line.
  }
}

}  // namespace kelunord::http
