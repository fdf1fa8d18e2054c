// A plain command POST is handed to the bridge's queue by the server's I/O
// thread itself. That thread serves every connection, so the hand-over must
// never wait: while the bridge holds the queued requests, other clients are
// still answered (a status, a refusal, a full queue, a stopped monitor), and
// the queued ones get their answers once the bridge runs them.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <httplib.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "http/api/api.h"
#include "http/listener/http_server.h"
#include "temp_dir.h"

namespace kelunord::http {
namespace {

uint16_t FreePort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

constexpr const char* kToken = "segredo";
const std::string kCommand = R"({"number":45})";

class Served : public ::testing::Test {
 protected:
  static settings::HttpSettings Settings() {
    settings::HttpSettings s;
    s.HttpPort = FreePort();
    s.HttpTokenDigest = settings::TokenDigest(kToken);
    return s;
  }
  Served() {
    queue.SetAccepting(true);
    server = std::make_unique<HttpServer>(api, settings);
  }
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", static_cast<int>(settings.HttpPort));
    c.set_read_timeout(30, 0);
    return c;
  }
  int Post(const std::string& token, const std::string& key = "") {
    auto c = Client();
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    auto r = c.Post("/v1/requests", h, kCommand, "application/json");
    return r ? r->status : -1;
  }
  // Until the bridge holds `n` requests (each arrives when its client's POST did).
  void WaitQueued(size_t n) {
    while (queue.Waiting() < n) std::this_thread::yield();
  }

  testing::TempDir dir;
  const settings::HttpSettings settings = Settings();
  RequestQueue queue{3};
  IdempotencyStore store{dir.path() / "keys"};
  RequestLog log;
  Api api{settings, queue, store, log, [](const BridgeRequest&) {
            BridgeOutcome o;
            o.ok = true;
            o.result = 1;
            o.statusLine = "6,0,0";
            return o;
          }};
  std::unique_ptr<HttpServer> server;
};

TEST_F(Served, RequestsWaitingForTheBridgeHoldNoOtherClient) {
  std::vector<std::future<int>> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(std::async(std::launch::async, [this] { return Post(kToken); }));
    WaitQueued(static_cast<size_t>(i) + 1);
  }
  // The queue is full and the bridge does not run: the others are answered all the same.
  EXPECT_EQ(Post(kToken), 503);        // fila cheia
  EXPECT_EQ(Post("outro"), 401);       // not authorised
  EXPECT_EQ(Post(kToken, "k-1"), 503);  // keyed: through a worker, refused as full
  auto c = Client();
  auto status = c.Get("/v1/status", {{"Authorization", std::string("Bearer ") + kToken}});
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);

  EXPECT_EQ(queue.RunPending(), 3u);
  for (auto& w : waiting) EXPECT_EQ(w.get(), 200);

  queue.SetAccepting(false);
  EXPECT_EQ(Post(kToken), 503);  // monitor parado, at once
}

}  // namespace
}  // namespace kelunord::http
