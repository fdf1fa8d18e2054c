// kelunord-send --receipt against a stand-in server with scripted answers:
// every try carries the same key and the same body, the answers that leave
// the receipt open are tried again, and the exit status says what the last
// answer tells (0 printed, 1 refused and cancelled, 2 not printed, 3 refused
// by the monitor, 4 unknown).
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "send/receipt_send.h"

namespace kelunord::send {
namespace {

using namespace std::chrono_literals;

// The tests compare this text byte for byte with what the server received, so they hold only while
// the sender forwards the receipt unchanged, without parsing it and writing it out again.
const std::string kBody = R"({"items":[{"code":"1","description":"ARROZ","tax":"II","quantity":1,"unitPrice":"5,00"}],)"
                          R"("payments":[{"formIndex":1,"amount":"10,00"}]})";
const std::string kPrinted =
    R"({"ok":true,"cancelled":false,"coo":42,"date":"2026-12-15","time":"10:11:12","subtotal":"5.00",)"
    R"("discounts":"0.00","surcharges":"0.00","total":"5.00","paid":"10.00","change":"5.00","steps":[]})";
// What standard output must hold for kPrinted: one name=value line for each of these fields, in
// this order. The fields ok, cancelled and steps give no line here, and a field missing from the
// answer gives none either, as the row that expects only coo=7 shows.
const std::string kPrintedLines =
    "coo=42\ndate=2026-12-15\ntime=10:11:12\nsubtotal=5.00\ndiscounts=0.00\nsurcharges=0.00\ntotal=5.00\n"
    "paid=10.00\nchange=5.00\n";

struct Answer {
  int code;
  std::string body;
};

// A server that gives the scripted answers in turn (the last one again and
// again), and keeps each request's key and body.
struct ScriptedMonitor {
  // The handler is registered before the server listens, and the constructor returns only once the
  // server is running, so a test can connect at once and the destructor's stop() cannot come
  // before the start.
  explicit ScriptedMonitor(std::vector<Answer> script) : script_(std::move(script)) {
    server_.Post("/v1/receipts", [this](const httplib::Request& req, httplib::Response& res) {
      // httplib runs handlers on worker threads, so tries that come over separate connections may
      // reach these vectors from different threads.
      std::lock_guard lock(mutex_);
      keys.push_back(req.get_header_value("Idempotency-Key"));
      bodies.push_back(req.body);
      // The key was pushed just above, so keys.size() is the number of this try, counted from 1.
      // With three answers, tries 1, 2, 3 and 4 take indexes 0, 1, 2 and 2. The script must hold
      // at least one answer, as an empty one would make the index wrap around.
      const Answer& a = script_[std::min(keys.size(), script_.size()) - 1];
      res.status = a.code;
      res.set_content(a.body, "application/json");
    });
    // Bound before the thread starts, so that port_ is settled by the time url() reads it; the
    // system picks a free port.
    port_ = server_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // stop() makes listen_after_bind() return, which lets the join end. The join must come before
  // the members go: the thread uses server_, and destroying a joinable std::thread ends the
  // program.
  ~ScriptedMonitor() {
    server_.stop();
    serving_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<std::string> keys, bodies;

 private:
  std::vector<Answer> script_;
  std::mutex mutex_;
  httplib::Server server_;
  int port_ = 0;
  std::thread serving_;
};

struct Outcome {
  int exit;
  std::string out, err;
};

// Runs the sender inside the test process, with the receipt "-" read from a string stream in place
// of standard input. An empty key leaves it to the sender to make one.
Outcome SendReceipt(const std::string& url, const std::string& key, int timeoutMs, const std::string& body = kBody) {
  SendOptions options;
  options.timeoutMs = timeoutMs;
  options.timeoutGiven = true;
  HttpSendOptions http;
  http.url = url;
  http.key = key;
  http.receipt = "-";
  http.receiptGiven = true;
  std::istringstream in(body);
  std::ostringstream out, err;
  const int exit = RunReceiptSend(options, http, in, out, err);
  return {exit, out.str(), err.str()};
}

TEST(ReceiptSend, EachLastAnswerMapsToWhatItSaysAboutTheReceipt) {
  const struct {
    const char* name;
    std::vector<Answer> script;
    int exit;
    std::string out;
    const char* err;  // a text err must hold
    size_t tries;     // 0: more than one
  } rows[] = {
      {"printed", {{200, kPrinted}}, kExitSuccess, kPrintedLines, "", 1},
      {"settled as done after an interruption",
       {{200, R"({"ok":true,"cancelled":false,"coo":7,"steps":[],"settled":{"by":"impressora","at":"x"}})"}},
       kExitSuccess, "coo=7\n", "settled as done by impressora", 1},
      {"refused by the printer midway and cancelled",
       {{200, R"({"ok":false,"cancelled":true,"coo":43,"failedStep":{"step":"payment","text":"pagamento 1",)"
              R"("why":["sem papel"]},"steps":[]})"}},
       kExitFailure, "cancelled=true\ncoo=43\n", "the printer refused pagamento 1: sem papel", 1},
      {"invalid: each field on its own line",
       {{422, R"({"type":"urn:kelunord:problem:invalid-receipt","title":"cupom inválido","status":422,)"
              R"("detail":"nada foi impresso","errors":[{"field":"items[0].tax","problem":"alíquota 05 não programada"}]})"}},
       kExitError, "", "HTTP 422: cupom inválido: nada foi impresso\n  items[0].tax: alíquota 05 não programada\n", 1},
      {"no token", {{401, R"({"error":"autorização ausente ou inválida"})"}}, kExitError, "", "KELUNORD_HTTP_TOKEN",
       1},
      {"this key waits for a person", {{424, R"({"status":424,"detail":"verifique a bobina","key":"venda-9"})"}},
       kExitUnknown, "", "verifique a bobina", 1},
      {"another key waits for a person: not printed",
       {{424, R"({"status":424,"detail":"verifique a bobina","key":"outra"})"}}, kExitTimeout, "",
       "the receipt outra must be settled by a person first", 1},
      {"still printing until the time runs out", {{409, R"({"error":"em andamento"})"}}, kExitUnknown, "",
       "HTTP 409: em andamento", 0},
      {"not printed until the time runs out", {{503, R"({"error":"fila cheia"})"}}, kExitTimeout, "",
       "nothing was printed; send it again with --key venda-9", 0},
      {"left open, then being settled", {{503, R"({"error":"parou","failedStep":{}})"}, {503, R"({"error":"conferindo"})"}},
       kExitUnknown, "", "the receipt may have been printed", 0},
      {"an answer that cannot be read", {{200, "<html>"}}, kExitUnknown, "", "cannot be read", 1},
      {"still printing, not printed, then printed", {{409, "{}"}, {503, "{}"}, {200, kPrinted}}, kExitSuccess,
       kPrintedLines, "trying again with the same key", 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedMonitor monitor(row.script);
    // Ample for the rows that end on an answer; the others try until it runs out.
    const Outcome run = SendReceipt(monitor.url(), "venda-9", row.tries ? 30000 : 1500);
    EXPECT_EQ(run.exit, row.exit) << run.err;
    EXPECT_EQ(run.out, row.out);
    EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    if (row.tries) {
      EXPECT_EQ(monitor.keys.size(), row.tries);
    } else {
      EXPECT_GT(monitor.keys.size(), 1u);
    }
    for (size_t i = 0; i < monitor.keys.size(); ++i) {
      EXPECT_EQ(monitor.keys[i], "venda-9");
      EXPECT_EQ(monitor.bodies[i], kBody);
    }
  }
}

// A monitor that goes away once it has read the receipt, and answers the
// retry: the same key and body go again, and the answer is printed. Without
// a key a new one is made, said on err, and kept for the retry.
TEST(ReceiptSend, ALostConnectionIsRetriedUnderTheSameKey) {
  // A plain socket, because this monitor has to drop a connection without any HTTP answer. Port 0
  // lets the system choose, and getsockname tells which port it chose.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  ASSERT_EQ(listen(listener, 2), 0);
  std::vector<std::string> requests;
  std::thread monitor([&] {
    // Exactly two connections are served, the lost one and its retry; accept blocks until each
    // arrives.
    for (int i = 0; i < 2; ++i) {
      const int connection = accept(listener, nullptr, nullptr);
      std::string request;
      char chunk[4096];
      for (;;) {
        const size_t head = request.find("\r\n\r\n");
        if (head != std::string::npos) {
          const size_t at = request.find("Content-Length: ");
          const size_t body = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
          // Complete once the head, its four-byte blank line and the announced body are in: with
          // the head ending at 200 and a length of 120, at 324 bytes. Closing earlier could cut
          // the body compared below.
          if (request.size() >= head + 4 + body) break;
        }
        const ssize_t n = read(connection, chunk, sizeof chunk);
        if (n <= 0) break;
        request.append(chunk, static_cast<size_t>(n));
      }
      requests.push_back(request);
      // The first connection gets no answer, only the close; the second gets the printed receipt.
      if (i == 1) {
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(kPrinted.size()) + "\r\nConnection: close\r\n\r\n" + kPrinted;
        EXPECT_EQ(write(connection, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
      }
      close(connection);
    }
  });
  const Outcome run = SendReceipt("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "", 5000);
  // The thread fills requests without a lock, so they are read only after this join.
  monitor.join();
  close(listener);
  EXPECT_EQ(run.exit, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, kPrintedLines);
  std::smatch said;
  // The key announced on err is captured here and must then appear in both requests.
  ASSERT_TRUE(std::regex_search(run.err, said, std::regex("Idempotency-Key ([0-9a-f-]{36}) "))) << run.err;
  ASSERT_EQ(requests.size(), 2u);
  for (const std::string& r : requests) {
    EXPECT_NE(r.find("Idempotency-Key: " + said[1].str() + "\r\n"), std::string::npos) << r;
    EXPECT_EQ(r.substr(r.size() - kBody.size()), kBody);
  }
  // A further call gives a different key, so separate receipts do not share one.
  EXPECT_NE(NewReceiptKey(), said[1].str());
}

}  // namespace
}  // namespace kelunord::send
