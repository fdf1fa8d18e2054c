#pragma once
// kelunord-send --receipt: one whole receipt through POST /v1/receipts, under
// one Idempotency-Key for every try, so that a retry never prints it twice.
#include <iosfwd>
#include <string>

#include "send/http_send.h"
#include "send/send_request.h"

namespace kelunord::send {

// --receipt's own default: a long receipt keeps a real printer busy for a while.
inline constexpr int kDefaultReceiptTimeoutMs = 60000;

// A fresh Idempotency-Key: 128 random bits in the usual 8-4-4-4-12 hex form.
std::string NewReceiptKey();

// Reads the body (http.receipt: a file, or "-" for in), sends it under
// http.key (a new key when empty, said on err), and tries again with the same
// key and body while the answer leaves it open: no connection, no answer,
// 409 (still printing) or 503 (not printed: stopped, busy, or an interrupted
// receipt being settled), until options.timeoutMs is spent.
// Prints the printed receipt as key=value lines on out (coo, date, time,
// subtotal, discounts, surcharges, total, paid, change); the rest on err.
// Exit status: printed (or settled as done), kExitSuccess; refused by the
// printer midway and cancelled, kExitFailure; last answer 503 and no try that
// may have started it, kExitTimeout; refused by the monitor (400, 401, 413,
// 422 with each field's problem) or never sent, or the body unreadable,
// kExitError; no answer, 409 or 424 (a person must settle it) at the end, or
// an unreadable 200, kExitUnknown.
int RunReceiptSend(const SendOptions& options, const HttpSendOptions& http, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace kelunord::send
