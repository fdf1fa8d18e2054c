#include <httplib.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/text_1252.h"
#include "send/http_send.h"

namespace kelunord::send {
namespace {

// An answer without the call's outcome. The monitor answers one only before
// the driver is called (503 stopped or busy, 500 failed, 4xx refused: not
// run), or 409 for a key whose first request began and never finished.
// A gateway's 502 or 504 may come after the monitor took the request, and a
// 200 that cannot be read carries an outcome nobody can tell.
int ExitForRefusal(int status) {
  switch (status) {
    case 503:
      return kExitTimeout;
    case 200:
    case 409:
    case 502:
    case 504:
      return kExitUnknown;
    default:
      return kExitError;
  }
}

}  // namespace

int RunHttpSend(const SendOptions& options, const HttpSendOptions& http, std::ostream& out, std::ostream& err) {
  using nlohmann::json;
  // Arguments are taken as the bytes a command file would carry (Windows-1252).
  json params = json::array();
  for (const auto& p : options.params) params.push_back(platform::Windows1252ToUtf8(p));
  json number = options.number;  // the monitor converts it as it converts a command file's number
  const std::string body = json{{"number", number}, {"params", params}, {"legacy", options.legacy}}.dump();

  httplib::Client client(http.url);
  const auto timeout = std::chrono::milliseconds(options.timeoutMs);
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  httplib::Headers headers;
  if (!http.key.empty()) headers.emplace("Idempotency-Key", http.key);
  if (!http.token.empty()) headers.emplace("Authorization", "Bearer " + http.token);
  auto result = client.Post("/v1/requests", headers, body, "application/json");
  if (!result) {
    // Sent but not answered: the monitor may have run it.
    const bool sent = result.error() == httplib::Error::Read;
    err << "kelunord-send: "
        << (sent ? "the monitor took the request, but no reply came within " + std::to_string(options.timeoutMs) + " ms"
                 : "cannot reach " + http.url + ": " + httplib::to_string(result.error()))
        << "\n";
    return sent ? kExitUnknown : kExitError;
  }
  const json reply = json::parse(result->body, nullptr, false);
  const auto isText = [&](const char* name) { return reply.is_object() && reply.contains(name) && reply[name].is_string(); };
  bool readable = isText("statusLine") && reply.contains("return") && reply["return"].is_array();
  if (readable)
    for (const auto& l : reply["return"]) readable = readable && l.is_string();
  if (result->status != 200 || !readable) {
    const std::string why = isText("error") ? reply["error"].get<std::string>() : result->body;
    err << "kelunord-send: HTTP " << result->status << ": " << why << "\n";
    return ExitForRefusal(result->status);
  }
  const std::string line = reply["statusLine"].get<std::string>();
  out << line << "\n";
  for (const auto& l : reply["return"]) {
    auto bytes = platform::Utf8ToWindows1252(l.get<std::string>());
    out << (bytes ? *bytes : l.get<std::string>()) << "\n";
  }
  out.flush();
  // The request ran: its status decides, also when its return values could not be read.
  if (isText("return_error"))
    err << "kelunord-send: the request ran, but its return values were not read: "
        << reply["return_error"].get<std::string>() << "\n";
  return IsSuccessReply(line) ? kExitSuccess : kExitFailure;
}

}  // namespace kelunord::send
