#pragma once
// kelunord-send --settle: a person's decision on a whole receipt (or a keyed
// request) left waiting for one, posted with the token.
#include <iosfwd>

#include "send/http_send.h"

namespace kelunord::send {

// POST /v1/receipts/{key}/settle, and, for a key no receipt has,
// /v1/requests/{key}/settle: "printed" is the outcome "done", "not-printed"
// "not run". Prints what the monitor recorded (which, who, when). Exit
// status: settled, kExitSuccess; refused (401, 403, 404, 409) or no answer,
// kExitError.
int RunSettle(const HttpSendOptions& http, std::ostream& out, std::ostream& err);

}  // namespace kelunord::send
