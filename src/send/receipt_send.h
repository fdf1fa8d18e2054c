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
// receipt being settled), until options.timeoutMs is spent: one deadline for
// every try and every byte of it, each answer within its bounds.
// Prints the printed receipt as key=value lines on out (coo, date, time,
// subtotal, discounts, surcharges, total, paid, change); the rest on err.
// Exit status: printed (or settled as done), kExitSuccess; refused by the
// printer midway (cancelled, or never opened), kExitFailure; last answer 503
// and no try that may have started it, or a 424 naming another receipt that
// waits, kExitTimeout; refused by the monitor (400, 401, 413, 422 with each
// field's problem) or never sent, or the body unreadable, kExitError; no
// answer, one over the bounds or not HTTP, 409, 500 or 424 (a person must
// settle it, or no receipt named) at the end, a 200 that proves neither the
// print nor the refusal, or any answer that is no refusal, kExitUnknown.
int RunReceiptSend(const SendOptions& options, const HttpSendOptions& http, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace kelunord::send
