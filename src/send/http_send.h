#pragma once
// kelunord-send --url: the same request over the monitor's HTTP interface,
// with the same output and exit status as through the files.
#include <iosfwd>
#include <string>
#include <vector>

#include "send/send_request.h"

namespace kelunord::send {

struct HttpSendOptions {
  std::string url;  // http://HOST:PORT; empty: send through the files
  std::string key;  // Idempotency-Key; empty: none
  std::string token;  // from KELUNORD_HTTP_TOKEN; empty: none
  bool state = false;  // --state: ask for the key's state instead of sending
  std::string receipt;  // --receipt: the receipt's JSON file, "-" for standard input
  bool receiptGiven = false;
  std::string settle;  // --settle: the key to settle
  bool settleGiven = false;
  std::string outcome;  // --outcome: "printed" or "not-printed"
  std::string by;       // --by: who decided
  std::string error;
};

// Takes --url URL, --key K, --token T, --receipt FILE, --state and --settle
// KEY --outcome O --by NAME (also
// --url=URL...) out of the command line; the rest is left for ParseSendOptions.
HttpSendOptions TakeHttpOptions(std::vector<std::string>& args);

// The lines of --help about --url and --key.
std::string HttpUsageText();

// Sends the request, prints the status line and the return values as the
// file transport does; the whole exchange within options.timeoutMs, the
// answer within its bounds (http_exchange.h). Exit status as RunSend: an
// answer with the call's outcome, kExitSuccess or kExitFailure by its status
// (also when its return values could not be read: said on err); no answer
// after sending, or one over the bounds, 409 or 424 (a key whose outcome is
// unknown), a gateway's 502/504 or any answer that is no refusal,
// kExitUnknown; 503 (stopped or busy, not run) kExitTimeout; a refusal (4xx,
// 500: not run), kExitError.
int RunHttpSend(const SendOptions& options, const HttpSendOptions& http, std::ostream& out, std::ostream& err);

// --state: GET /v1/requests/{key}; prints the state, and for a key that is
// done its answer as a send prints it. Exit status: done, as a send by its
// status; running or unknown, kExitUnknown; unseen or settled not run, kExitTimeout (as far as
// the monitor knows it did not run); no answer, kExitError.
int RunKeyState(const HttpSendOptions& http, std::ostream& out, std::ostream& err);

}  // namespace kelunord::send
