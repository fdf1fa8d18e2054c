/*
 * Sends a receipt's JSON to the monitor and repeats the same POST until there is an outcome or the
 * deadline leaves no room for another try. RunReceiptSend reads the body once, fixes one
 * Idempotency-Key and uses it for each try, so that a repeat can be recognised as the same
 * receipt. PrintAnswer turns a 200 into output and exit status, and PrintRefusal words the
 * refusals that end the loop. Along the way the loop remembers whether some try may have printed,
 * which decides the exit status when it gives up.
 */
#include "send/receipt_send.h"

#include <httplib.h>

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

#include "send/http_messages.h"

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

// Gives an empty string for a missing name, a value that is not text or a body that did not parse,
// so callers can chain fallbacks by testing for empty.
std::string Text(const json& doc, const char* name) {
  return doc.is_object() && doc.contains(name) && doc[name].is_string() ? doc[name].get<std::string>() : "";
}

// A refusal as the monitor worded it: its error, or a problem's title and
// detail, then each field's problem on a line of its own.
void PrintRefusal(int status, const std::string& raw, std::ostream& err) {
  const json doc = json::parse(raw, nullptr, false);
  std::string why = Text(doc, "error");
  if (why.empty()) why = Text(doc, "title");
  // A title T with detail D reads "T: D"; a detail alone stands without the colon.
  if (!Text(doc, "detail").empty()) why += (why.empty() ? "" : ": ") + Text(doc, "detail");
  if (why.empty()) why = raw;
  err << "kelunord-send: HTTP " << status << ": " << why << "\n";
  if (doc.is_object() && doc.contains("errors") && doc["errors"].is_array())
    for (const json& e : doc["errors"]) err << "  " << Text(e, "field") << ": " << Text(e, "problem") << "\n";
}

// The printed receipt: its number, the printer's date and time, the amounts.
void PrintReceipt(const json& answer, std::ostream& out) {
  for (const char* name : {"coo", "date", "time", "subtotal", "discounts", "surcharges", "total", "paid", "change"}) {
    if (!answer.contains(name)) continue;
    const json& v = answer[name];
    // Text is printed bare and other values as JSON: the string "12.50" gives total=12.50, the
    // number 3 gives coo=3.
    out << name << "=" << (v.is_string() ? v.get<std::string>() : v.dump()) << "\n";
  }
  out.flush();
}

// A 200: printed, or refused by the printer at a step (cancelled when it had opened).
int PrintAnswer(const httplib::Result& result, const std::string& key, std::ostream& out, std::ostream& err) {
  const json answer = json::parse(result->body, nullptr, false);
  // Without a boolean ok nobody can tell whether the receipt was printed, so the status is unknown
  // and not an error.
  if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean()) {
    err << "kelunord-send: HTTP 200 with an answer that cannot be read: " << result->body << "\n";
    return kExitUnknown;
  }
  // A replay only adds this notice on err: output and exit status still follow the answer.
  if (result->get_header_value("Idempotent-Replayed") == "true")
    err << "kelunord-send: this key's receipt was already answered: the same answer again, nothing printed now\n";
  if (answer.contains("settled") && answer["settled"].is_object())
    err << "kelunord-send: settled as done by " << Text(answer["settled"], "by") << " at "
        << Text(answer["settled"], "at") << " after an interruption\n";
  if (answer["ok"].get<bool>()) {
    PrintReceipt(answer, out);
    return kExitSuccess;
  }
  const bool cancelled = answer.value("cancelled", false);
  out << "cancelled=" << (cancelled ? "true" : "false") << "\n";
  if (cancelled && answer.contains("coo")) out << "coo=" << answer["coo"].dump() << "\n";
  out.flush();
  const json failed = answer.contains("failedStep") ? answer["failedStep"] : json::object();
  std::string why;
  if (failed.is_object() && failed.contains("why") && failed["why"].is_array())
    for (const json& w : failed["why"]) why += (why.empty() ? "" : "; ") + (w.is_string() ? w.get<std::string>() : w.dump());
  err << "kelunord-send: the printer refused " << Text(failed, "text") << (why.empty() ? "" : ": " + why) << "\n"
      << "kelunord-send: "
      << (cancelled ? "the receipt was cancelled on the printer, nothing is left open; this key keeps that answer: "
                      "send the mended receipt under a new key"
                    : "nothing was printed; the same key may be sent again")
      << " (" << key << ")\n";
  return kExitFailure;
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
  // Printed before the first try, so the key is known even if the program is stopped while it
  // waits.
  if (http.key.empty())
    err << "kelunord-send: Idempotency-Key " << key << " (to repeat this receipt without printing it twice: --key "
        << key << ")\n";
  const int timeoutMs = options.timeoutGiven ? options.timeoutMs : kDefaultReceiptTimeoutMs;
  // One deadline covers the tries and the pauses between them; the steady clock keeps it from
  // moving when the system time is changed.
  const auto deadline = Clock::now() + milliseconds(timeoutMs);
  httplib::Client client(http.url);
  httplib::Headers headers{{"Idempotency-Key", key}};
  if (!http.token.empty()) headers.emplace("Authorization", "Bearer " + http.token);

  // Never set back to false: if one try ends without an answer and the next is refused a
  // connection, the first may still have printed, and the exit status must stay unknown.
  bool mayHaveStarted = false;  // a try the monitor took whose outcome is not known
  milliseconds pause(250);
  for (;;) {
    // Each try gets what is left of the deadline, and at least 1 ms, so the time-out is never zero
    // or negative when the deadline has just passed.
    const auto left = std::max(milliseconds(1), std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
    client.set_connection_timeout(left);
    client.set_read_timeout(left);
    client.set_write_timeout(left);
    const httplib::Result result = client.Post("/v1/receipts", headers, body, "application/json");
    std::string why;  // what this try met, when it is worth another
    if (!result) {
      // Among the failures without a response, only a failed read counts as taken by the monitor;
      // the others leave the flag as it was.
      if (result.error() == httplib::Error::Read) {
        mayHaveStarted = true;
        why = "the monitor took the receipt, but no answer came";
      } else {
        why = UnreachableText(http.url, result.error(), timeoutMs);
      }
    } else if (result->status == 409 || result->status == 503 || result->status == 502 || result->status == 504) {
      const json doc = json::parse(result->body, nullptr, false);
      // 409: printing now under this key. A 503 with a failed step: the
      // printer stopped answering with the receipt open.
      if (result->status != 503 || (doc.is_object() && doc.contains("failedStep"))) mayHaveStarted = true;
      const std::string said = Text(doc, "error");
      why = "HTTP " + std::to_string(result->status) + ": " + (said.empty() ? result->body : said);
    } else if (result->status == 200) {
      return PrintAnswer(result, key, out, err);
    } else {
      PrintRefusal(result->status, result->body, err);
      if (result->status == 401) err << "kelunord-send: " << TokenHintText(!http.token.empty()) << "\n";
      const json doc = json::parse(result->body, nullptr, false);
      if (result->status == 424 && Text(doc, "key") != key) {
        // Another receipt waits for a person: this one was held back.
        err << "kelunord-send: nothing was printed: the receipt " << Text(doc, "key")
            << " must be settled by a person first\n";
        return kExitTimeout;
      }
      if (result->status != 424 && result->status != 500) return kExitError;
      // 424: this receipt waits for a person; 500: it failed midway and will be checked on the printer.
      mayHaveStarted = true;
      // Empty ends the loop just below without a second message: PrintRefusal has already written
      // this one.
      why = "";
    }
    // Gives up when the pause would end at or after the deadline: with 400 ms left and a pause of
    // 500 ms it stops now instead of sleeping.
    if (why.empty() || Clock::now() + pause >= deadline) {
      if (!why.empty()) err << "kelunord-send: " << why << "\n";
      if (mayHaveStarted) {
        err << "kelunord-send: the receipt may have been printed. Do not send it under a new key: look at the "
               "printer, or at GET /v1/receipts/"
            << key << ", and send it again with --key " << key << " (it never prints twice)\n"
            << "kelunord-send: exit status " << kExitUnknown << ": the outcome is unknown.\n";
        return kExitUnknown;
      }
      if (!result) return kExitError;  // never reached the monitor
      // Among the answers, only a 503 without a failed step gets this far, as 409, 502 and 504 set
      // the flag.
      err << "kelunord-send: nothing was printed; send it again with --key " << key << "\n";
      return kExitTimeout;
    }
    err << "kelunord-send: " << why << "; trying again with the same key in " << pause.count() << " ms\n";
    std::this_thread::sleep_for(pause);
    // The pauses run 250, 500, 1000 and then 2000 ms each time.
    pause = std::min(pause * 2, milliseconds(2000));
  }
}

}  // namespace kelunord::send
