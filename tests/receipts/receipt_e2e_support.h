/*
 * Builds a receipt as JSON, posts it to a running monitor and polls until a result shows. A test
 * sets up its TestPrefix, starts a Monitor on it and sends receipts through that Monitor's client.
 * No state is kept here between calls; what lasts lies in the prefix and the running process.
 */
#pragma once
// Pieces shared by the end-to-end tests of whole receipts: a receipt, its
// POST, the real headless program with its client, and waiting.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "http_test_client.h"
#include "monitor_process.h"

namespace kelunord::testing {

using nlohmann::json;
using namespace std::chrono_literals;

// The tag ends up in both descriptions and the message, so one receipt's text can be told from
// another's.
inline json Receipt(const std::string& tag, const std::string& chequeAmount = "") {
  json r = {{"items",
             {{{"code", "001"}, {"description", "ARROZ " + tag}, {"tax", "01"}, {"quantity", 2}, {"unitPrice", "21,90"}},
              {{"code", "002"}, {"description", "CAFE " + tag}, {"tax", "II"}, {"quantity", "0,750"},
               {"unitPrice", "32,900"}, {"unit", "KG"}, {"discount", {{"percent", "10,00"}}}}}},
            {"discount", {{"value", "1,00"}}},
            {"payments", {{{"form", "Cartao Debito"}, {"amount", "50,00"}}, {{"formIndex", 1}, {"amount", 2000}}}},
            {"message", "FIM " + tag}};
  // Replaces both payments, not adds to them.
  if (!chequeAmount.empty()) r["payments"] = {{{"form", "Cheque"}, {"amount", chequeAmount}}};
  return r;
}

inline HttpReply PostReceipt(httplib::Client& client, const json& body, const std::string& key) {
  httplib::Headers headers;
  if (!key.empty()) headers.emplace("Idempotency-Key", key);
  auto r = client.Post("/v1/receipts", headers, body.dump(), "application/json");
  // No HTTP answer gives code -1; a body that is not JSON gives a discarded value instead of
  // throwing.
  if (!r) return {-1, nullptr, "", false};
  return {r->status, json::parse(r->body, nullptr, false), r->body, r->get_header_value("Idempotent-Replayed") == "true"};
}

// Retries while the monitor says the receipt is still being settled (503),
// for as long as a loaded machine may take to settle it.
inline HttpReply PostReceiptSettled(httplib::Client& client, const json& body, const std::string& key) {
  HttpReply reply;
  for (auto end = std::chrono::steady_clock::now() + 30s;;) {
    reply = PostReceipt(client, body, key);
    // Checked after the POST, so one is always sent, and a 503 past the deadline is returned as it
    // is.
    if (reply.code != 503 || std::chrono::steady_clock::now() >= end) return reply;
    std::this_thread::sleep_for(50ms);
  }
}

struct Monitor {
  // The port reaches only the client: the prefix must already make the program listen there.
  explicit Monitor(TestPrefix& prefix, int port) : process(prefix), client("127.0.0.1", port) {
    client.set_read_timeout(60s);
    KeepHttpAnswers(client);
  }
  MonitorProcess process;
  httplib::Client client;
};

inline void StartPrinter(TestPrefix& prefix) { prefix.SetIni("simulador", "Bobina", prefix.tapePath().string()); }

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 15s) {
  for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look, so a condition met during the final sleep still counts.
  return condition();
}

}  // namespace kelunord::testing
