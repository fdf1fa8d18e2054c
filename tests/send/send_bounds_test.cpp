// kelunord-send over HTTP against a stand-in monitor that answers in hostile
// ways: an answer without end (its body, its head, its chunks), one that
// drips a byte at a time, one that is not HTTP, and answers that look like
// the monitor's but prove nothing. The client stops reading at its bounds or
// its deadline, and only an answer that proves the print is taken as printed;
// the largest answers the monitor really gives still pass.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "send/http_send.h"
#include "send/receipt_send.h"

namespace kelunord::send {
namespace {

using namespace std::chrono_literals;

// How much an endless answer offers before the stand-in gives up: far above
// every bound, so that a client that keeps reading is seen doing so.
constexpr size_t kEndlessCap = size_t{320} << 20;
// A dripping answer's bytes: some 20 s at one byte every 20 ms.
constexpr int kDripBytes = 1000;

// One connection of the stand-in, as its answer sees it.
class Peer {
 public:
  explicit Peer(int fd) : fd_(fd) {}
  // False once the client has hung up.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) {
        hungUp = true;
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  size_t sent = 0;
  bool hungUp = false;

 private:
  int fd_;
};

using Answer = std::function<void(Peer&)>;

Answer Raw(const std::string& bytes) {
  return [=](Peer& p) { p.Send(bytes); };
}

Answer Whole(const std::string& status, const std::string& body) {
  return [=](Peer& p) {
    p.Send("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  };
}

// The head, then the piece again and again until the client hangs up.
Answer Endless(const std::string& head, const std::string& piece) {
  return [=](Peer& p) {
    if (!p.Send(head)) return;
    while (p.sent < kEndlessCap && p.Send(piece)) {
    }
  };
}

Answer Drip(const std::string& head) {
  return [=](Peer& p) {
    if (!p.Send(head)) return;
    for (int i = 0; i < kDripBytes && p.Send("a"); ++i) std::this_thread::sleep_for(20ms);
  };
}

// A stand-in monitor on a loopback port: reads each request whole, gives it
// the answer, and keeps whether the client hung up before the answer ended.
class HostileMonitor {
 public:
  explicit HostileMonitor(Answer answer) : answer_(std::move(answer)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    EXPECT_EQ(listen(listener_, 4), 0);
    serving_ = std::thread([this] {
      for (;;) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;  // shut down
        ReadRequest(connection);
        Peer peer(connection);
        answer_(peer);
        hungUp_ = peer.hungUp;
        close(connection);
      }
    });
  }
  ~HostileMonitor() { Stop(); }

  // Ends the serving once the client is done.
  void Stop() {
    if (!serving_.joinable()) return;
    shutdown(listener_, SHUT_RDWR);
    serving_.join();
    close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Whether the client closed the connection before the last answer ended.
  bool ClientHungUp() const { return hungUp_; }

 private:
  static void ReadRequest(int connection) {
    std::string request;
    char chunk[4096];
    for (;;) {
      const size_t head = request.find("\r\n\r\n");
      if (head != std::string::npos) {
        std::string lower = request.substr(0, head);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("content-length: ");
        const size_t body = at == std::string::npos ? 0 : std::stoul(lower.substr(at + 16));
        if (request.size() >= head + 4 + body) return;
      }
      const ssize_t n = read(connection, chunk, sizeof chunk);
      if (n <= 0) return;
      request.append(chunk, static_cast<size_t>(n));
    }
  }

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread serving_;
  std::atomic<bool> hungUp_{false};
};

const std::string kOkHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";

// What the monitor answers for a printed 999-item receipt with a unit and an
// adjustment on every item and 20 payments: each step as it lists them.
std::string LargestPrintedAnswer() {
  std::string steps;
  auto step = [&](const std::string& name, const std::string& text, const std::string& function) {
    steps += std::string(steps.empty() ? "" : ",") + R"({"step":")" + name + R"(","text":")" + text +
             R"(","function":")" + function + R"(","result":1,"status":[6,0,0,0],"ok":true})";
  };
  step("open", "abertura do cupom", "Kelunord_FI_AbreCupomMFD");
  for (int i = 1; i <= 999; ++i) {
    const std::string n = std::to_string(i);
    step("unit", "unidade do item " + n, "Kelunord_FI_UsaUnidadeMedida");
    step("item", "venda do item " + n, "Kelunord_FI_VendeItemDepartamento");
    step("itemAdjustment", "desconto ou acréscimo do item " + n, "Kelunord_FI_AcrescimoDescontoItemMFD");
  }
  step("startClosing", "início do fechamento (subtotal)", "Kelunord_FI_IniciaFechamentoCupom");
  for (int i = 1; i <= 20; ++i) step("payment", "pagamento " + std::to_string(i), "Kelunord_FI_EfetuaFormaPagamento");
  step("endClosing", "fim do fechamento", "Kelunord_FI_TerminaFechamentoCupom");
  return R"({"ok":true,"cancelled":false,"coo":123456,"date":"2026-12-15","time":"10:11:12",)"
         R"("subtotal":"999999999999.99","discounts":"0.00","surcharges":"0.00","total":"999999999999.99",)"
         R"("paid":"999999999999.99","change":"0.00","steps":[)" +
         steps + "]}";
}

struct Row {
  const char* name;
  Answer answer;
  int timeoutMs;
  int exit;
  bool hangsUp;  // the client must stop reading before the answer ends
};

TEST(SendBounds, AReceiptIsTakenAsPrintedOnlyFromABoundedAnswerThatProvesIt) {
  const std::string refused = R"("failedStep":{"step":"payment","text":"pagamento 1","why":["sem papel"]},"steps":[])";
  const Row rows[] = {
      {"the largest printed answer", Whole("200 OK", LargestPrintedAnswer()), 60000, kExitSuccess, false},
      {"a body of 400 MB", Endless(kOkHead + "Content-Length: 419430400\r\n\r\n{", std::string(65536, ' ')), 60000,
       kExitUnknown, true},
      {"a body to the end of the connection", Endless(kOkHead + "Connection: close\r\n\r\n[", std::string(65536, '0')),
       60000, kExitUnknown, true},
      {"headers without end", Endless("HTTP/1.1 200 OK\r\n", "X-Pad: " + std::string(1000, 'a') + "\r\n"), 60000,
       kExitUnknown, true},
      {"chunks without end",
       Endless(kOkHead + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + std::string(65536, ' ') + "\r\n"), 60000,
       kExitUnknown, true},
      {"a chunk size line without end",
       Endless(kOkHead + "Transfer-Encoding: chunked\r\n\r\n1;x=", std::string(65536, 'y')), 60000, kExitUnknown,
       true},
      {"a head that drips", Drip("HTTP/1.1 200 OK\r\nX-Slow: "), 1000, kExitUnknown, true},
      {"a body that drips", Drip(kOkHead + "Content-Length: 100000\r\n\r\n"), 1000, kExitUnknown, true},
      {"not HTTP", Raw("SSH-2.0-OpenSSH_9.2\r\n"), 5000, kExitUnknown, false},
      {"ok alone", Whole("200 OK", R"({"ok":true})"), 5000, kExitUnknown, false},
      {"ok without the receipt's number or a settlement",
       Whole("200 OK", R"({"ok":true,"cancelled":false,"steps":[]})"), 5000, kExitUnknown, false},
      {"printed and cancelled at once",
       Whole("200 OK", R"({"ok":true,"cancelled":true,"coo":5,"total":"1.00","steps":[]})"), 5000, kExitUnknown,
       false},
      {"refused without saying whether it was cancelled", Whole("200 OK", R"({"ok":false,)" + refused + "}"), 5000,
       kExitUnknown, false},
      {"refused and cancelled", Whole("200 OK", R"({"ok":false,"cancelled":true,"coo":43,)" + refused + "}"), 5000,
       kExitFailure, false},
      {"waits for a person, no key named", Whole("424 Failed Dependency", R"({"status":424,"detail":"verifique"})"),
       5000, kExitUnknown, false},
      {"an answer that is no refusal", Whole("302 Found", "{}"), 5000, kExitUnknown, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostileMonitor monitor(row.answer);
    SendOptions options;
    options.timeoutMs = row.timeoutMs;
    options.timeoutGiven = true;
    HttpSendOptions http;
    http.url = monitor.url();
    http.key = "venda-7";
    http.receipt = "-";
    http.receiptGiven = true;
    std::istringstream in(R"({"items":[],"payments":[]})");
    std::ostringstream out, err;
    const int exit = RunReceiptSend(options, http, in, out, err);
    monitor.Stop();
    EXPECT_EQ(exit, row.exit) << err.str().substr(0, 2000);
    if (row.hangsUp) {
      EXPECT_TRUE(monitor.ClientHungUp());
    }
    if (row.exit == kExitUnknown) {
      EXPECT_NE(err.str().find("send it again with --key venda-7"), std::string::npos) << err.str().substr(0, 2000);
    }
  }
}

// A request's answer: the same bounds and the one deadline, and the largest
// answer the monitor gives (a return file of 8 MiB, every byte a control
// byte, each written \u00XX) still passes.
TEST(SendBounds, ARequestsAnswerIsReadWithinTheSameBounds) {
  const std::string eightMiB((size_t{8} << 20) - 2, '\x01');
  std::string escaped;
  escaped.reserve(eightMiB.size() * 6);
  for (size_t i = 0; i < eightMiB.size(); ++i) escaped += "\\u0001";
  const Row rows[] = {
      {"the largest answer", Whole("200 OK", R"({"ok":true,"status":[6,0,0],"statusLine":"6,0,0","return":[")" +
                                                 escaped + R"("],"function":"x","ms":1})"),
       60000, kExitSuccess, false},
      {"a body to the end of the connection", Endless(kOkHead + "Connection: close\r\n\r\n[", std::string(65536, '0')),
       60000, kExitUnknown, true},
      {"headers without end", Endless("HTTP/1.1 200 OK\r\n", "X-Pad: " + std::string(1000, 'a') + "\r\n"), 60000,
       kExitUnknown, true},
      {"a body that drips", Drip(kOkHead + "Content-Length: 100000\r\n\r\n"), 1000, kExitUnknown, true},
      {"an answer that is no refusal", Whole("302 Found", "{}"), 5000, kExitUnknown, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostileMonitor monitor(row.answer);
    SendOptions options;
    options.number = "45";
    options.timeoutMs = row.timeoutMs;
    HttpSendOptions http;
    http.url = monitor.url();
    std::ostringstream out, err;
    const int exit = RunHttpSend(options, http, out, err);
    monitor.Stop();
    EXPECT_EQ(exit, row.exit) << err.str().substr(0, 2000);
    if (row.hangsUp) {
      EXPECT_TRUE(monitor.ClientHungUp());
    }
    if (row.exit == kExitSuccess) {
      EXPECT_EQ(out.str(), "6,0,0\n" + eightMiB + "\n");
    }
  }
}

}  // namespace
}  // namespace kelunord::send
