#include "send/receipt_send.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <thread>

#include "send/http_exchange.h"
#include "send/http_messages.h"
#include "send/receipt_answer.h"

namespace kelunord::send {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The receipt's JSON as the file (or standard input) holds it: the monitor checks it.
bool ReadBody(const std::string& source, std::istream& in, std::string& body, std::string& error) {
  if (source == "-") {
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) error = "cannot read the receipt from standard input";
    return !in.bad();
  }
  // Binary mode keeps the bytes as they are in the file, with no line-end conversion on Windows.
  std::ifstream file(std::filesystem::path(source), std::ios::binary);
  if (!file) {
    error = "cannot open the receipt file " + source;
    return false;
  }
  body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) error = "cannot read the receipt file " + source;
  return !file.bad();
}

}  // namespace

// Fills sixteen bytes from four 32-bit random words, low byte first, then sets the version and
// variant bits of a UUID and writes it in lower-case hex.
std::string NewReceiptKey() {
  std::random_device random;
  unsigned char bytes[16];
  for (size_t i = 0; i < sizeof bytes; i += 4) {
    const uint32_t word = random();
    for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  // The two top bits become 10, the UUID variant: 0xE7 gives 0x27, then 0xA7, so the fourth group
  // starts with 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  // 32 hex digits, four hyphens and the closing null make 37.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

int RunReceiptSend(const SendOptions& options, const HttpSendOptions& http, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  std::string body, error;
  if (!ReadBody(http.receipt, in, body, error)) {
    err << "kelunord-send: " << error << "\n";
    return kExitError;
  }
  const std::string key = http.key.empty() ? NewReceiptKey() : http.key;
  if (http.key.empty())
    err << "kelunord-send: Idempotency-Key " << key << " (to repeat this receipt without printing it twice: --key "
        << key << ")\n";
  const int timeoutMs = options.timeoutGiven ? options.timeoutMs : kDefaultReceiptTimeoutMs;
  const auto deadline = Clock::now() + milliseconds(timeoutMs);
  HttpCall call{http.url, "POST", "/v1/receipts", {{"Idempotency-Key", key}}, body, kReceiptAnswerBytes};
  if (!http.token.empty()) call.headers.emplace_back("Authorization", "Bearer " + http.token);

  bool mayHaveStarted = false;  // a try the monitor took whose outcome is not known
  bool reached = false;         // a try that reached the monitor
  milliseconds pause(250);
  for (;;) {
    // Every try within the one deadline, each exchange as a whole.
    const HttpAnswer result = ExchangeHttp(call, deadline);
    std::string why;     // what this try met
    bool retry = false;  // whether it is worth another
    if (result.how != Exchange::Answered) {
      mayHaveStarted = mayHaveStarted || RequestWasSent(result.how);
      reached = reached || RequestWasSent(result.how);
      if (result.how == Exchange::Lost) {
        why = "the monitor took the receipt, but no answer came";
      } else {
        why = RequestWasSent(result.how) ? UnansweredText(result.how, timeoutMs)
                                         : UnreachableText(http.url, result.how, timeoutMs);
      }
      // An answer too large or not HTTP would come again: only a lost or refused connection is retried.
      retry = result.how != Exchange::Oversized && result.how != Exchange::Garbled;
    } else if (result.status == 409 || result.status == 503 || result.status == 502 || result.status == 504) {
      reached = true;
      const json doc = json::parse(result.body, nullptr, false);
      // 409: printing now under this key. A 503 with a failed step: the
      // printer stopped answering with the receipt open.
      if (result.status != 503 || (doc.is_object() && doc.contains("failedStep"))) mayHaveStarted = true;
      const std::string said = doc.is_object() && doc.contains("error") && doc["error"].is_string()
                                   ? doc["error"].get<std::string>()
                                   : Excerpt(result.body);
      why = "HTTP " + std::to_string(result.status) + ": " + said;
      retry = true;
    } else if (result.status == 200) {
      const int exit = PrintReceiptAnswer(result, key, out, err);
      if (exit != kExitUnknown) return exit;
      mayHaveStarted = reached = true;
    } else if (result.status >= 400 && result.status < 500 && result.status != 424) {
      PrintRefusal(result.status, result.body, err);
      if (result.status == 401) err << "kelunord-send: " << TokenHintText(!http.token.empty()) << "\n";
      return kExitError;
    } else {
      reached = true;
      if (result.status == 424 || result.status == 500) PrintRefusal(result.status, result.body, err);
      else err << "kelunord-send: HTTP " << result.status << ": " << Excerpt(result.body) << "\n";
      const std::string waiting = result.status == 424 ? KeyWaitingForPerson(result.body) : "";
      if (!waiting.empty() && waiting != key) {
        // Another receipt waits for a person: this one was held back.
        err << "kelunord-send: nothing was printed: the receipt " << waiting << " must be settled by a person first\n";
        return kExitTimeout;
      }
      // 424: this receipt waits for a person; 500: it failed midway and will
      // be checked on the printer; any other answer says nothing about it.
      mayHaveStarted = true;
    }
    if (!retry || Clock::now() + pause >= deadline) {
      if (!why.empty()) err << "kelunord-send: " << why << "\n";
      if (mayHaveStarted) {
        err << "kelunord-send: the receipt may have been printed. Do not send it under a new key: look at the "
               "printer, or at GET /v1/receipts/"
            << key << ", and send it again with --key " << key << " (it never prints twice)\n"
            << "kelunord-send: exit status " << kExitUnknown << ": the outcome is unknown.\n";
        return kExitUnknown;
      }
      if (!reached) return kExitError;  // never reached the monitor
      err << "kelunord-send: nothing was printed; send it again with --key " << key << "\n";
      return kExitTimeout;
    }
    err << "kelunord-send: " << why << "; trying again with the same key in " << pause.count() << " ms\n";
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, milliseconds(2000));
  }
}

}  // namespace kelunord::send
