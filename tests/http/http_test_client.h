#pragma once
// Small client pieces for end-to-end tests of the HTTP interface.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "monitor_process.h"

namespace kelunord::testing {

// A port nobody listens on now.
inline int FreeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// A key's state once the start-up settlement is over: just after the bridge
// runs, the look may still find the key being settled (it never waits for the
// printer). Null when the monitor does not answer.
inline nlohmann::json KeyStateOnceSettled(httplib::Client& client, const std::string& key) {
  nlohmann::json state;
  for (int i = 0; i < 1000; ++i) {
    auto r = client.Get("/v1/requests/" + key);
    if (!r) return nullptr;
    state = nlohmann::json::parse(r->body, nullptr, false);
    if (!state.is_object() || !state.value("settling", false)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return state;
}

// Polls until `holds` is true; false at the deadline, a generous one: this
// waits for an event, it does not time it.
template <class Condition>
bool WaitUntil(Condition holds, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  for (const auto end = std::chrono::steady_clock::now() + deadline; std::chrono::steady_clock::now() < end;) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return holds();
}

// What the listener refused or cut off for `reason` so far, as /metrics
// counts it; -1 when the monitor does not tell.
inline long ListenerRefusals(int port, const std::string& reason, const std::string& token = "") {
  httplib::Client client("127.0.0.1", port);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  auto r = client.Get("/metrics", headers);
  if (!r || r->status != 200) return -1;
  const std::string sample = "kelunord_http_listener_refusals_total{reason=\"" + reason + "\"} ";
  const size_t at = r->body.find(sample);
  return at == std::string::npos ? -1 : std::atol(r->body.c_str() + at + sample.size());
}

// system.reg with the HTTP port and more value lines.
inline void WriteHttpSettings(const TestPrefix& prefix, int port, const std::string& extra = "") {
  char dword[16];
  std::snprintf(dword, sizeof dword, "%08x", port);
  WriteFile(prefix.root() / "system.reg",
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n"
            "\"HttpPort\"=dword:" + std::string(dword) + "\r\n" + extra);
}

// With KELUNORD_HTTP_ANSWERS set, every answer a client receives is kept
// there, one JSON line each, for the check against the API description.
inline void KeepHttpAnswers(httplib::Client& client) {
  const char* dir = std::getenv("KELUNORD_HTTP_ANSWERS");
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = std::filesystem::path(dir) / ("answers-" + std::to_string(getpid()) + ".jsonl");
  client.set_logger([file](const httplib::Request& request, const httplib::Response& response) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::ofstream out(file, std::ios::app);
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : response.headers) headers[name] = value;
    out << nlohmann::json{{"method", request.method}, {"path", request.path}, {"status", response.status},
                {"headers", headers}, {"body", response.body}}
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << "\n";
  });
}

struct HttpReply {
  int code = 0;  // -1: no answer
  nlohmann::json body;
  std::string text;
  bool replayed = false;
};

inline HttpReply PostRequest(httplib::Client& client, const nlohmann::json& request, const std::string& key = "") {
  httplib::Headers headers;
  if (!key.empty()) headers.emplace("Idempotency-Key", key);
  auto r = client.Post("/v1/requests", headers, request.dump(), "application/json");
  if (!r) return {-1, nullptr, "", false};
  return {r->status, nlohmann::json::parse(r->body, nullptr, false), r->body,
          r->get_header_value("Idempotent-Replayed") == "true"};
}

// Waits until the interface answers (a restarted monitor's journal already
// shows the first run's port open).
inline bool WaitHttp(int port) {
  httplib::Client client("127.0.0.1", port);
  KeepHttpAnswers(client);
  for (int i = 0; i < 500; ++i) {
    if (client.Get("/v1/status")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Lines that hold the text.
inline size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](auto& l) { return l.find(text) != std::string::npos; }));
}

// How often the text is on the virtual printer's paper tape.
inline size_t TapeCount(const TestPrefix& prefix, const std::string& text) {
  const std::string tape = std::filesystem::exists(prefix.tapePath()) ? ReadFile(prefix.tapePath()) : "";
  size_t n = 0;
  for (size_t at = tape.find(text); at != std::string::npos; at = tape.find(text, at + text.size())) ++n;
  return n;
}

}  // namespace kelunord::testing
