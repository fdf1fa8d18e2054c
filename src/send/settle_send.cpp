/*
 * Posts a person's decision under a key to the receipt route and, if that answers 404, to the
 * single-request route, then prints the record that comes back. Both calls share one body and one
 * deadline, and the last answer decides the exit status.
 */
#include "send/settle_send.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/text_codes.h"
#include "send/http_exchange.h"
#include "send/http_messages.h"

namespace kelunord::send {

int RunSettle(const HttpSendOptions& http, std::ostream& out, std::ostream& err) {
  using nlohmann::json;
  // Any outcome other than "printed" is sent as "not run", so the caller must have checked the
  // word.
  const std::string body = json{{"outcome", http.outcome == "printed" ? "done" : "not run"}, {"by", http.by}}.dump();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDefaultTimeoutMs);
  HttpAnswer answer;
  // A receipt's key first: those are what a person is asked to settle; a key
  // that no receipt has may be a single request's.
  for (const char* route : {"/v1/receipts/", "/v1/requests/"}) {
    HttpCall call{http.url, "POST", route + platform::PathSegment(http.settle) + "/settle", {}, body,
                  kRequestAnswerBytes};
    if (!http.token.empty()) call.headers.emplace_back("Authorization", "Bearer " + http.token);
    answer = ExchangeHttp(call, deadline);
    // A 404 alone leads to the second route. No answer, a refusal or a success ends the loop, so
    // the decision is not posted again under the other kind of key.
    if (answer.how != Exchange::Answered || answer.status != 404) break;
  }
  if (answer.how != Exchange::Answered) {
    err << "kelunord-send: "
        << (RequestWasSent(answer.how) ? UnansweredText(answer.how, kDefaultTimeoutMs)
                                       : UnreachableText(http.url, answer.how, kDefaultTimeoutMs))
        << "\n";
    return kExitError;
  }
  // With exceptions turned off, a body that is not JSON gives a discarded value, for which
  // is_object() is false; the message then falls back to an excerpt of the body.
  const json doc = json::parse(answer.body, nullptr, false);
  if (answer.status != 200 || !doc.is_object() || !doc.contains("settled") || !doc["settled"].is_object()) {
    err << "kelunord-send: HTTP " << answer.status << ": "
        << (doc.is_object() && doc.contains("error") && doc["error"].is_string() ? doc["error"].get<std::string>()
                                                                                : Excerpt(answer.body))
        << "\n";
    if (answer.status == 401) err << "kelunord-send: " << TokenHintText(!http.token.empty()) << "\n";
    return kExitError;
  }
  const json& settled = doc["settled"];
  out << "settled " << http.settle << ": " << settled.value("outcome", "") << " by " << settled.value("by", "")
      << " at " << settled.value("at", "") << "\n";
  return kExitSuccess;
}

}  // namespace kelunord::send
