/*
 * Judges the monitor's answer to a receipt by its JSON and turns it into output and an exit
 * status. PrintReceiptAnswer parses the body, lets WhatItProves classify it, and only then prints:
 * results on out, explanations on err. Parsing never throws here: a body that is not JSON becomes
 * a discarded value, which the helpers Text and Is treat like a missing field. The functions keep
 * no state between calls, and the later code reads some fields unchecked because the
 * classification has already tested them.
 */
#include "send/receipt_answer.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "send/send_request.h"

namespace kelunord::send {
namespace {

using nlohmann::json;

// Missing, not a string and empty all come back as "", so callers need one test. The contains test
// must come before the [] because reading a missing key of a const object is undefined.
std::string Text(const json& doc, const char* name) {
  return doc.is_object() && doc.contains(name) && doc[name].is_string() ? doc[name].get<std::string>() : "";
}

// The type must match exactly: the parser stores 12 as number_unsigned and -12 as number_integer,
// which is why the receipt's number is tested for both.
bool Is(const json& doc, const char* name, json::value_t type) {
  return doc.is_object() && doc.contains(name) && doc[name].type() == type;
}

// None means that the outcome is open, not that nothing was printed; it leads to kExitUnknown.
enum class Proof { Printed, Refused, None };

// Only an answer shaped as the monitor's proves anything: ok, cancelled and
// steps always; a printed one the receipt's number and total (the printer's
// counters moved), or a settlement that says who found it printed.
Proof WhatItProves(const json& a) {
  if (!Is(a, "ok", json::value_t::boolean) || !Is(a, "cancelled", json::value_t::boolean) ||
      !Is(a, "steps", json::value_t::array))
    return Proof::None;
  // A refusal counts only with a failedStep object, which PrintReceiptAnswer later reads without
  // testing again.
  if (!a["ok"].get<bool>()) return Is(a, "failedStep", json::value_t::object) ? Proof::Refused : Proof::None;
  if (a["cancelled"].get<bool>()) return Proof::None;
  // For example, ok true, cancelled false, steps [], coo 12 and total "3.50" prove a print;
  // without total, the same answer proves nothing unless it is settled.
  const bool counted = (Is(a, "coo", json::value_t::number_unsigned) || Is(a, "coo", json::value_t::number_integer)) &&
                       !Text(a, "total").empty();
  const bool settled = Is(a, "settled", json::value_t::object) && !Text(a["settled"], "by").empty() &&
                       !Text(a["settled"], "at").empty();
  return counted || settled ? Proof::Printed : Proof::None;
}

// The printed receipt: its number, the printer's date and time, the amounts.
void PrintReceipt(const json& answer, std::ostream& out) {
  // The order here is the order of the output. Absent fields are skipped, as a settled answer may
  // have none of them. Strings lose their quotes: "3.50" gives total=3.50.
  for (const char* name : {"coo", "date", "time", "subtotal", "discounts", "surcharges", "total", "paid", "change"}) {
    if (!answer.contains(name)) continue;
    const json& v = answer[name];
    out << name << "=" << (v.is_string() ? v.get<std::string>() : v.dump()) << "\n";
  }
  out.flush();
}

}  // namespace

int PrintReceiptAnswer(const HttpAnswer& result, const std::string& key, std::ostream& out, std::ostream& err) {
  const json answer = json::parse(result.body, nullptr, false);
  const Proof proof = WhatItProves(answer);
  if (proof == Proof::None) {
    err << "kelunord-send: HTTP 200 with an answer that "
        << (Is(answer, "ok", json::value_t::boolean) ? "shows the receipt neither printed nor refused"
                                                     : "cannot be read")
        << ": " << Excerpt(result.body) << "\n";
    // RunReceiptSend returns at once on any other status; on this one it goes on to warn that the
    // receipt may have been printed. Nothing has been written to out by then.
    return kExitUnknown;
  }
  if (result.Header("Idempotent-Replayed") == "true")
    err << "kelunord-send: this key's receipt was already answered: the same answer again, nothing printed now\n";
  if (Is(answer, "settled", json::value_t::object))
    err << "kelunord-send: settled as done by " << Text(answer["settled"], "by") << " at "
        << Text(answer["settled"], "at") << " after an interruption\n";
  if (proof == Proof::Printed) {
    PrintReceipt(answer, out);
    return kExitSuccess;
  }
  // cancelled decides what to do with the key: after a cancellation the key keeps this answer, so
  // a mended receipt needs a new one; otherwise the same key may be used again.
  const bool cancelled = answer["cancelled"].get<bool>();
  out << "cancelled=" << (cancelled ? "true" : "false") << "\n";
  if (cancelled && answer.contains("coo")) out << "coo=" << answer["coo"].dump() << "\n";
  out.flush();
  const json& failed = answer["failedStep"];
  std::string why;
  // Several reasons are joined in one line: ["a", "b"] becomes "a; b". Entries that are not
  // strings are shown as JSON.
  if (failed.contains("why") && failed["why"].is_array())
    for (const json& w : failed["why"])
      why += (why.empty() ? "" : "; ") + (w.is_string() ? w.get<std::string>() : w.dump());
  err << "kelunord-send: the printer refused " << Text(failed, "text") << (why.empty() ? "" : ": " + why) << "\n"
      << "kelunord-send: "
      << (cancelled ? "the receipt was cancelled on the printer, nothing is left open; this key keeps that answer: "
                      "send the mended receipt under a new key"
                    : "nothing was printed; the same key may be sent again")
      << " (" << key << ")\n";
  return kExitFailure;
}

void PrintRefusal(int status, const std::string& raw, std::ostream& err) {
  const json doc = json::parse(raw, nullptr, false);
  // error goes before title, and detail is added to either: title "Invalid" with detail "no items"
  // gives "Invalid: no items". With none of the three, an excerpt of the raw body is shown.
  std::string why = Text(doc, "error");
  if (why.empty()) why = Text(doc, "title");
  if (!Text(doc, "detail").empty()) why += (why.empty() ? "" : ": ") + Text(doc, "detail");
  if (why.empty()) why = Excerpt(raw);
  err << "kelunord-send: HTTP " << status << ": " << why << "\n";
  if (doc.is_object() && doc.contains("errors") && doc["errors"].is_array())
    for (const json& e : doc["errors"]) err << "  " << Text(e, "field") << ": " << Text(e, "problem") << "\n";
}

// A body that is not JSON also gives "", which RunReceiptSend takes as no other receipt being
// named.
std::string KeyWaitingForPerson(const std::string& raw) { return Text(json::parse(raw, nullptr, false), "key"); }

}  // namespace kelunord::send
