#pragma once
// One HTTP exchange with the monitor, bounded whatever the other side does:
// one connection, the request written and one answer read before a single
// deadline, the answer's head and body each under a size bound. A peer that
// answers without end, or a byte at a time, costs no more than the bounds
// and the time given.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelunord::send {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The head of an answer: the monitor's are a few hundred bytes (the status
// line, the type and length, a Location that holds a key of at most 200
// characters, percent-encoded, Idempotent-Replayed).
inline constexpr size_t kAnswerHeadBytes = 64 * 1024;
// The answer to a receipt: a 999-item receipt with a unit and an adjustment
// on every item lists some 3,000 steps of under 200 bytes each (~0.6 MB).
inline constexpr size_t kReceiptAnswerBytes = 8 << 20;
// The answer to a request: its return file (the monitor reads up to 8 MiB of
// it) as JSON texts, where a byte takes up to 6 (a control byte as \u00XX).
inline constexpr size_t kRequestAnswerBytes = 64 << 20;

// How an exchange ended.
enum class Exchange {
  Answered,        // a whole answer, within the bounds
  BadUrl,          // the URL names no http://HOST:PORT address
  Unreachable,     // no connection: refused, no route, an unknown name
  ConnectTimeout,  // no connection before the deadline
  WriteFailed,     // the connection broke, or the time ran out, before the whole request was written
  Lost,            // the request was written; the connection closed before a whole answer
  TimedOut,        // the request was written; no whole answer before the deadline
  Oversized,       // the answer's head or body passed its bound: not read further
  Garbled,         // what came back is not an HTTP answer
};

// Whether the monitor has the whole request, so that it may have run it:
// every ending from Lost on.
inline bool RequestWasSent(Exchange how) { return how >= Exchange::Lost; }

struct HttpAnswer {
  Exchange how = Exchange::Answered;
  int status = 0;
  HttpHeaders headers;
  std::string body;
  // The first value of the header, "" when there is none (names match without case).
  std::string Header(std::string_view name) const;
};

struct HttpCall {
  std::string url;     // http://HOST:PORT, the scheme optional
  std::string method;  // "GET" or "POST"
  std::string target;  // path and query, as sent
  HttpHeaders headers;
  std::string body;    // sent as application/json when not empty
  size_t maxBodyBytes = kRequestAnswerBytes;
};

// Sends the call and reads its answer, all before `deadline`.
HttpAnswer ExchangeHttp(const HttpCall& call, std::chrono::steady_clock::time_point deadline);

// At most `max` bytes of an answer, to show in a message.
std::string Excerpt(const std::string& body, size_t max = 300);

}  // namespace kelunord::send
