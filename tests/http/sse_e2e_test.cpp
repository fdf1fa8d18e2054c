// The live status page against the real headless program: a request shows
// on an open event stream at once; 64 viewers do not keep a POS post
// waiting; viewers that stop reading hold little of the kernel's memory, and
// none once dropped; a tape that is a link shows nothing of what it points at.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "http_test_client.h"
#include "monitor_process.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A browser's EventSource, on a raw connection: GET /v1/events, then what arrives.
class Viewer {
 public:
  explicit Viewer(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    const std::string request =
        "GET /v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\nCache-Control: no-cache\r\n\r\n";
    if (connected_) connected_ = send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
  }
  ~Viewer() { close(fd_); }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // Reads until `text` arrives after what was already seen; false at the deadline.
  bool WaitFor(const std::string& text, Clock::duration within) {
    const auto deadline = Clock::now() + within;
    for (;;) {
      if (received.find(text, seen_) != std::string::npos) {
        seen_ = received.find(text, seen_) + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (!connected_ || left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char buf[65536];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      received.append(buf, static_cast<size_t>(n));
    }
  }

  std::string received;

 private:
  int fd_;
  bool connected_ = false;
  size_t seen_ = 0;
};

int PostCode(int port, const std::string& body, std::chrono::seconds timeout = 10s) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(timeout);
  auto r = client.Post("/v1/requests", body, "application/json");
  return r ? r->status : -1;
}

TEST(SseE2E, ARequestShowsOnAnOpenStreamAtOnceInLocalTimeWithTheTape) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  Viewer viewer(port);
  ASSERT_TRUE(viewer.WaitFor("\r\n\r\n", 5s)) << viewer.received;
  EXPECT_NE(viewer.received.find("Content-Type: text/event-stream"), std::string::npos) << viewer.received;
  ASSERT_TRUE(viewer.WaitFor("event: status\ndata: {", 5s)) << viewer.received;  // the state at once

  // Each request, over HTTP or through the files, is on the stream within 200 ms of its answer.
  for (const auto& [number, function] : {std::pair{61, "Kelunord_FI_NumeroSerie"}, std::pair{45, "Kelunord_FI_LeituraX"}}) {
    SCOPED_TRACE(function);
    ASSERT_EQ(PostCode(port, "{\"number\": " + std::to_string(number) + "}"), 200);
    EXPECT_TRUE(viewer.WaitFor(std::string("\"function\":\"") + function, 200ms)) << viewer.received.substr(viewer.received.size() > 600 ? viewer.received.size() - 600 : 0);
  }
  WriteFile(prefix.driveC() / "req.tmp", "45|");
  fs::rename(prefix.driveC() / "req.tmp", prefix.driveC() / "Zarovi32.cmd");
  ASSERT_TRUE(WaitForFile(prefix.driveC() / "Status.txt", 10s));
  EXPECT_TRUE(viewer.WaitFor("\"source\":\"arquivo\"", 1s));
  // Local time with its offset, the status in words, the X reading on the tape.
  EXPECT_TRUE(std::regex_search(viewer.received, std::regex(R"("time":"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d [+-]\d\d:\d\d")")));
  EXPECT_NE(viewer.received.find("\"words\":[\"comando aceito\"]"), std::string::npos);
  EXPECT_NE(viewer.received.find("LEITURA X"), std::string::npos);
  EXPECT_EQ(monitor.Stop(), 0);
}

TEST(SseE2E, SixtyFourViewersDoNotKeepAPosPostWaiting) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  std::vector<std::unique_ptr<Viewer>> viewers;
  for (int i = 0; i < 64; ++i) {
    viewers.push_back(std::make_unique<Viewer>(port));
    ASSERT_TRUE(viewers.back()->WaitFor("event: status", 5s)) << i;
  }
  // With every viewer's connection open, POS posts are answered (the client's
  // time-out is a bound against a hang).
  for (int i = 0; i < 5; ++i) ASSERT_EQ(PostCode(port, "{\"number\": 61}"), 200) << i;
  for (auto& v : viewers) EXPECT_TRUE(v->WaitFor("Kelunord_FI_NumeroSerie", 15s));
  EXPECT_EQ(monitor.Stop(), 0);
}

// What the kernel holds unsent or unacknowledged on the sockets whose own
// port is `port` (the monitor's side, closed ones it still keeps included):
// the send queues of /proc/net/tcp.
size_t SendQueuesOfPort(int port) {
  size_t total = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;  // "0100007F:1F90", "0A", "00001000:00000000"
      fields >> slot >> local >> remote >> state >> queues;
      if (state == "0A" || std::stoi(local.substr(local.rfind(':') + 1), nullptr, 16) != port) continue;
      total += std::stoul(queues.substr(0, queues.find(':')), nullptr, 16);
    }
  }
  return total;
}

TEST(SseE2E, StalledViewersHoldLittleOfTheKernelsMemoryAndNoneOnceDropped) {
  TestPrefix prefix;
  std::string tape;
  while (tape.size() < 40 * 1024) tape += std::string(79, '-') + "\n";
  WriteFile(prefix.tapePath(), tape);
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  ASSERT_EQ(SendQueuesOfPort(port), 0u);

  // Viewers that ask for the stream and never read a byte (a small receive
  // buffer of their own, so that what the monitor sends stays on its side).
  constexpr int kStalled = 16;
  std::vector<int> stalled;
  for (int i = 0; i < kStalled; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string request = "GET /v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    stalled.push_back(fd);
  }
  Viewer reader(port);
  ASSERT_TRUE(reader.WaitFor("event: status", 5s));

  // 60 updates of some 40 KB each (a line more on the tape, and a refusal
  // that makes an update): the viewer that reads sees every one.
  constexpr size_t kBoundPerViewer = 256 * 1024;
  size_t most = 0;
  for (int i = 0; i < 60; ++i) {
    const std::string line = "[linha " + std::to_string(i) + "]";
    std::ofstream(prefix.tapePath(), std::ios::app) << line << "\n";
    httplib::Client("127.0.0.1", port).Get("/nada");
    ASSERT_TRUE(reader.WaitFor(line, 5s)) << i;
    most = std::max(most, SendQueuesOfPort(port));
  }
  EXPECT_LE(most, (kStalled + 1) * kBoundPerViewer) << "bytes queued at most";
  // The stalled viewers still hold their ends: the monitor's are gone, and
  // nothing of what they did not take stays queued.
  size_t now = 0;
  WaitUntil([&] { return (now = SendQueuesOfPort(port)) <= kBoundPerViewer; });
  EXPECT_LE(now, kBoundPerViewer) << "bytes queued after the updates";
  for (int fd : stalled) close(fd);
  EXPECT_EQ(monitor.Stop(), 0);
}

TEST(SseE2E, ATapeThatIsALinkShowsNothingFromOutside) {
  TestPrefix prefix;
  WriteFile(prefix.root() / "segredo.txt", "SEGREDO-DE-OUTRO\n");
  fs::create_symlink(prefix.root() / "segredo.txt", prefix.tapePath());
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  Viewer viewer(port);
  ASSERT_TRUE(viewer.WaitFor("event: status", 5s));
  ASSERT_TRUE(viewer.WaitFor("\n\n", 5s));
  EXPECT_NE(viewer.received.find("\"tape\":null"), std::string::npos) << viewer.received;
  EXPECT_EQ(viewer.received.find("SEGREDO"), std::string::npos);
  httplib::Client client("127.0.0.1", port);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.find("SEGREDO"), std::string::npos);
  EXPECT_EQ(monitor.Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
