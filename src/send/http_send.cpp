#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/text_1252.h"
#include "platform/text_codes.h"
#include "send/http_exchange.h"
#include "send/http_messages.h"
#include "send/http_send.h"

namespace kelunord::send {
namespace {

// An answer without the call's outcome. The monitor answers one only before
// the driver is called (503 stopped or busy, 500 failed, 4xx refused: not
// run), or 409 for a key whose first request began and never finished, 424
// for one whose outcome is unknown. A gateway's 502 or 504 may come after
// the monitor took the request, a 200 that cannot be read carries an outcome
// nobody can tell, and any other answer says nothing about the request.
int ExitForRefusal(int status) {
  if (status == 503) return kExitTimeout;
  if (status == 409 || status == 424) return kExitUnknown;
  if ((status >= 400 && status < 500) || status == 500) return kExitError;
  return kExitUnknown;
}

// An answer with the call's outcome (an object with a text statusLine), as a
// send prints it: the status line and the return values on out, in the bytes
// a command file carries; a settlement or unread return values on err.
int PrintAnswer(const nlohmann::json& answer, std::ostream& out, std::ostream& err) {
  const auto isText = [&](const char* name) { return answer.contains(name) && answer[name].is_string(); };
  if (answer.contains("settled") && answer["settled"].is_object()) {
    // A person settled the key after looking at the printer.
    err << "kelunord-send: settled as done by " << answer["settled"].value("by", "?") << " at "
        << answer["settled"].value("at", "?") << "; status and return values not available\n";
    return kExitSuccess;
  }
  const std::string line = answer["statusLine"].get<std::string>();
  std::string values;
  if (answer.contains("return") && answer["return"].is_array())
    for (const auto& l : answer["return"])
      if (l.is_string()) {
        auto bytes = platform::Utf8ToWindows1252(l.get<std::string>());
        values += (bytes ? *bytes : l.get<std::string>()) + "\n";
      }
  out << line << "\n" << ReturnValuesText(values);
  out.flush();
  // The request ran: its status decides, also when its return values could not be read.
  if (isText("return_error"))
    err << "kelunord-send: the request ran, but its return values were not read: "
        << answer["return_error"].get<std::string>() << "\n";
  return IsSuccessReply(line) ? kExitSuccess : kExitFailure;
}

}  // namespace

int RunHttpSend(const SendOptions& options, const HttpSendOptions& http, std::ostream& out, std::ostream& err) {
  using nlohmann::json;
  // Arguments are taken as the bytes a command file would carry (Windows-1252).
  json params = json::array();
  for (const auto& p : options.params) params.push_back(platform::Windows1252ToUtf8(p));
  json number = options.number;  // the monitor converts it as it converts a command file's number
  const std::string body = json{{"number", number}, {"params", params}, {"legacy", options.legacy}}.dump();

  HttpCall call{http.url, "POST", "/v1/requests", {}, body, kRequestAnswerBytes};
  if (!http.key.empty()) call.headers.emplace_back("Idempotency-Key", http.key);
  if (!http.token.empty()) call.headers.emplace_back("Authorization", "Bearer " + http.token);
  const auto explainUnknown = [&] { ExplainUnknownOutcome(err, true, http.key); };
  const HttpAnswer result =
      ExchangeHttp(call, std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs));
  if (result.how != Exchange::Answered) {
    if (!RequestWasSent(result.how)) {
      err << "kelunord-send: " << UnreachableText(http.url, result.how, options.timeoutMs) << "\n";
      return kExitError;
    }
    // Sent but not answered in a way that can be read: the monitor may have run it.
    err << "kelunord-send: " << UnansweredText(result.how, options.timeoutMs) << ".\n";
    explainUnknown();
    err << "kelunord-send: exit status " << kExitUnknown << ": the outcome is unknown.\n";
    return kExitUnknown;
  }
  const json reply = json::parse(result.body, nullptr, false);
  const auto isText = [&](const char* name) { return reply.is_object() && reply.contains(name) && reply[name].is_string(); };
  bool readable = isText("statusLine") && reply.contains("return") && reply["return"].is_array();
  if (readable)
    for (const auto& l : reply["return"]) readable = readable && l.is_string();
  if (result.status != 200 || !readable) {
    const std::string why = isText("error")    ? reply["error"].get<std::string>()
                            : isText("detail") ? reply["detail"].get<std::string>()
                                               : Excerpt(result.body);
    err << "kelunord-send: HTTP " << result.status << ": " << why << "\n";
    if (result.status == 401) err << "kelunord-send: " << TokenHintText(!http.token.empty()) << "\n";
    const int exit = ExitForRefusal(result.status);
    if (exit == kExitUnknown) explainUnknown();
    return exit;
  }
  return PrintAnswer(reply, out, err);
}

int RunKeyState(const HttpSendOptions& http, std::ostream& out, std::ostream& err) {
  using nlohmann::json;
  HttpCall call{http.url, "GET", "/v1/requests/" + platform::PathSegment(http.key), {}, "", kRequestAnswerBytes};
  if (!http.token.empty()) call.headers.emplace_back("Authorization", "Bearer " + http.token);
  const HttpAnswer result =
      ExchangeHttp(call, std::chrono::steady_clock::now() + std::chrono::milliseconds(kDefaultTimeoutMs));
  if (result.how != Exchange::Answered) {
    err << "kelunord-send: "
        << (RequestWasSent(result.how) ? UnansweredText(result.how, kDefaultTimeoutMs)
                                       : UnreachableText(http.url, result.how, kDefaultTimeoutMs))
        << "\n";
    return kExitError;
  }
  const json doc = json::parse(result.body, nullptr, false);
  if (result.status != 200 || !doc.is_object() || !doc.contains("state") || !doc["state"].is_string()) {
    err << "kelunord-send: HTTP " << result.status << ": "
        << (doc.is_object() && doc.contains("error") && doc["error"].is_string() ? doc["error"].get<std::string>()
                                                                                : Excerpt(result.body))
        << "\n";
    if (result.status == 401) err << "kelunord-send: " << TokenHintText(!http.token.empty()) << "\n";
    return kExitError;
  }
  const std::string state = doc["state"].get<std::string>();
  out << state << "\n";
  if (state == "unseen" || state == "not run") return kExitTimeout;
  if (state != "done") {
    err << "kelunord-send: "
        << (state == "running" ? "the first request with this key still runs: ask again later"
                               : "the outcome is unknown: look at the printer (paper tape, open receipt), then "
                                 "settle the key (POST /v1/requests/" + http.key + "/settle)")
        << ".\n";
    return kExitUnknown;
  }
  const json& answer = doc.contains("answer") ? doc["answer"] : json();
  if (!answer.is_object() || !answer.contains("statusLine") || !answer["statusLine"].is_string()) {
    err << "kelunord-send: done, answered with HTTP " << doc.value("code", 0) << "\n";
    return kExitFailure;
  }
  return PrintAnswer(answer, out, err);
}

}  // namespace kelunord::send
