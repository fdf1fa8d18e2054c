#pragma once
// What the listener refused or cut off, by reason, for a metrics reader; the
// server counts, anyone may read at any time.
#include <atomic>
#include <cstdint>

namespace kelunord::http {

struct RefusalCounters {
  std::atomic<uint64_t> badHost{0};          // 421: a Host that is not one of ours
  std::atomic<uint64_t> headersTooLarge{0};  // 431: too many header lines or bytes
  std::atomic<uint64_t> bodyTooLarge{0};     // 413: a body over the limit
  std::atomic<uint64_t> malformed{0};        // 400: not HTTP, or broken framing
  std::atomic<uint64_t> timedOut{0};         // a request not complete within its deadline
  std::atomic<uint64_t> clientAtCap{0};      // a connection refused: its client holds too many
  std::atomic<uint64_t> evicted{0};          // a waiting connection closed to make room for a new one
  std::atomic<uint64_t> full{0};             // a connection refused: every one is being served
  std::atomic<uint64_t> handlerFailed{0};    // 500: a handler threw
};

}  // namespace kelunord::http
