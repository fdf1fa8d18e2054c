#include <httplib.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/text_1252.h"
#include "send/http_send.h"

namespace kelunord::send {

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
  if (result->status != 200 || !reply.is_object() || !reply.contains("statusLine")) {
    const std::string why = reply.is_object() && reply.contains("error") ? reply["error"].get<std::string>()
                                                                        : result->body;
    err << "kelunord-send: HTTP " << result->status << ": " << why << "\n";
    // 503: stopped or busy, the request did not run; 409: a key whose outcome is unknown.
    return result->status == 503 ? kExitTimeout : result->status == 409 ? kExitUnknown : kExitError;
  }
  const std::string line = reply["statusLine"].get<std::string>();
  out << line << "\n";
  for (const auto& l : reply["return"]) {
    auto bytes = platform::Utf8ToWindows1252(l.get<std::string>());
    out << (bytes ? *bytes : l.get<std::string>()) << "\n";
  }
  out.flush();
  return IsSuccessReply(line) ? kExitSuccess : kExitFailure;
}

}  // namespace kelunord::send
