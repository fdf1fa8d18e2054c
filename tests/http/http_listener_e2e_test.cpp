// The HTTP listener of the real headless program under hostile or merely busy
// clients: slow, idle and kept connections never keep a point of sale
// waiting; header bounds hold memory flat; Host and bytes that are not UTF-8
// are refused with a proper answer.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "http_test_client.h"
#include "raw_http_client.h"
#include "monitor_process.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::string FileRequest(const fs::path& dir, const std::string& text) {
  fs::remove(dir / "Status.txt");
  WriteFile(dir / "req.tmp", text);
  fs::rename(dir / "req.tmp", dir / "Zarovi32.cmd");
  if (!WaitForFile(dir / "Status.txt", 10s)) return "(no reply)";
  std::string line = ReadFile(dir / "Status.txt");
  return line.substr(0, line.find("\r\n"));
}

// A connection to `address` (loopback by default; -1 when refused), reads
// time out after `timeout`.
std::string Get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// The connection is seen closed (EOF or reset) within `within`; what the
// server sent before is read and dropped.
bool ClosedWithin(int s, std::chrono::milliseconds within) {
  pollfd p{s, POLLIN, 0};
  const auto end = Clock::now() + within;
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (poll(&p, 1, static_cast<int>(std::max<long>(left, 0))) <= 0) return false;
    if (recv(s, buf, sizeof buf, MSG_DONTWAIT) <= 0) return true;
  }
}

long VmRssKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

const std::string kPosPost = [] {
  const std::string body = R"({"number": 45})";
  return "POST /v1/requests HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}();

// Clients that hold the listener until `stop`. Each of its threads counts
// its rounds (its connections made, an answer read, a connection judged), so
// that the test waits for the attack to be in place and to go on rather than
// for a guessed time; `judged` tells when `check` can say whether the listener
// treated them as it should ("" when it did).
struct Attack {
  explicit Attack(size_t threadCount) : rounds(std::make_shared<std::vector<std::atomic<int>>>(threadCount)) {}
  // The rounds of the thread that made the fewest.
  int Rounds() const {
    int least = std::numeric_limits<int>::max();
    for (const auto& r : *rounds) least = std::min(least, r.load());
    return least;
  }
  std::vector<std::thread> threads;
  std::shared_ptr<std::vector<std::atomic<int>>> rounds;
  std::function<bool()> judged = [] { return true; };
  std::function<std::string()> check = [] { return std::string(); };
};

Attack Slowloris(int port, std::atomic<bool>& stop) {
  // 64 connections, each sending its head one byte a second (the attack's own
  // pace): every one is cut off at the whole-request deadline (5 s), however
  // steady it is. The listener counts each cut.
  auto cutOff = std::make_shared<std::atomic<int>>(0);
  const long before = ListenerRefusals(port, "timed_out");
  EXPECT_GE(before, 0) << "no refusal counters in /metrics";
  Attack a(1);
  a.threads.emplace_back([port, &stop, cutOff, &round = (*a.rounds)[0]] {
    std::vector<int> sockets;
    for (int i = 0; i < 64; ++i) {
      int s = Connect(port);
      SendAll(s, "POST /v1/requests HTTP/1.1\r\nHost: 127.0.0.1\r\nX-");
      sockets.push_back(s);
    }
    ++round;
    std::vector<bool> closed(sockets.size());
    while (!stop) {
      std::this_thread::sleep_for(1s);
      for (size_t i = 0; i < sockets.size(); ++i)
        if (!closed[i] && (!SendAll(sockets[i], "a") || ClosedWithin(sockets[i], 0ms))) closed[i] = true;
      ++round;
    }
    // Counted as cut, the connection has its end on the way.
    for (size_t i = 0; i < sockets.size(); ++i) {
      if (closed[i] || ClosedWithin(sockets[i], 10s)) ++*cutOff;
      close(sockets[i]);
    }
  });
  a.judged = [port, before] { return ListenerRefusals(port, "timed_out") >= before + 64; };
  a.check = [cutOff] {
    return *cutOff == 64 ? "" : std::to_string(64 - *cutOff) + " slow connections still open after the deadline";
  };
  return a;
}

template <size_t N>
Attack IdleConnections(int port, std::atomic<bool>& stop) {
  Attack a(1);
  a.threads.emplace_back([port, &stop, &round = (*a.rounds)[0]] {
    std::vector<int> sockets(N, -1);
    while (!stop) {
      for (int& s : sockets)
        if (s < 0 || ClosedWithin(s, 0ms)) {
          if (s >= 0) close(s);
          s = Connect(port);  // another one as soon as one is closed
        }
      ++round;
      std::this_thread::sleep_for(50ms);  // the attack's pace
    }
    for (int s : sockets) close(s);
  });
  return a;
}

Attack KeepAliveFlood(int port, std::atomic<bool>& stop) {
  Attack a(16);
  for (auto& round : *a.rounds)
    a.threads.emplace_back([port, &stop, &round] {
      int s = -1;
      while (!stop) {
        if (s < 0) s = Connect(port);
        if (!SendAll(s, Get("/v1/status")) || ReadAnswer(s).code != 200) {
          close(s);
          s = -1;
        } else {
          ++round;
        }
        std::this_thread::sleep_for(100ms);  // each keeps its connection busy, not the machine
      }
      close(s);
    });
  return a;
}

Attack PageViewers(int port, std::atomic<bool>& stop) {
  // Eight browsers showing the status page, which reloads every 2 s: each
  // connection is closed before the next reload, so viewers hold none.
  auto heldOpen = std::make_shared<std::atomic<int>>(0);
  Attack a(8);
  for (auto& round : *a.rounds)
    a.threads.emplace_back([port, &stop, heldOpen, &round] {
      while (!stop) {
        int s = Connect(port);
        SendAll(s, Get("/", "Accept: text/html\r\nConnection: keep-alive\r\n"));
        if (ReadAnswer(s).code == 200 && !ClosedWithin(s, 1900ms)) ++*heldOpen;
        close(s);
        ++round;  // a connection judged
        std::this_thread::sleep_for(100ms);  // the viewers' pace
      }
    });
  a.check = [heldOpen] {
    return *heldOpen == 0 ? "" : std::to_string(*heldOpen) + " viewer connections outlived the page's refresh";
  };
  return a;
}

TEST(HttpListenerE2E, HeldConnectionsNeverKeepAPointOfSaleWaiting) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  const struct {
    const char* name;
    Attack (*start)(int, std::atomic<bool>&);
  } rows[] = {
      {"slowloris", Slowloris},
      {"64 idle connections", IdleConnections<64>},
      {"600 idle connections, more than the listener keeps", IdleConnections<600>},
      {"16 keep-alive clients", KeepAliveFlood},
      {"8 status-page viewers", PageViewers},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::atomic<bool> stop{false};
    Attack attack = row.start(port, stop);
    // In place: its connections were made before the point of sale's, so the
    // listener takes them first.
    EXPECT_TRUE(WaitUntil([&] { return attack.Rounds() >= 1; })) << "the attack never got going";
    for (int i = 0; i < 3; ++i) {
      const auto start = Clock::now();
      const Answer a = Exchange(port, kPosPost);
      const auto took = Clock::now() - start;
      EXPECT_EQ(a.code, 200) << a.head;
      // Liveness, not speed: the old listener left it waiting past 5 s.
      EXPECT_LT(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
      EXPECT_EQ(FileRequest(prefix.driveC(), "45|"), "6,0,0");
      // The attack goes on before the next try: every one of its clients made another round.
      const int rounds = attack.Rounds();
      EXPECT_TRUE(WaitUntil([&] { return attack.Rounds() > rounds; })) << "the attack stalled";
    }
    EXPECT_TRUE(WaitUntil(attack.judged)) << "the listener never dealt with the attack";
    stop = true;
    for (auto& t : attack.threads) t.join();
    EXPECT_EQ(attack.check(), "");
  }
  EXPECT_EQ(monitor.Stop(), 0);
}

// A head of `lines` lines of `lineBytes` bytes each, after the request line.
std::string HeavyHead(const std::string& token, size_t lines, size_t lineBytes) {
  std::string head = "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
  for (size_t i = 0; i < lines; ++i) {
    std::string name = "X-" + std::to_string(i) + ": ";
    head += name + std::string(lineBytes > name.size() + 2 ? lineBytes - name.size() - 2 : 1, 'v') + "\r\n";
  }
  return head + "\r\n";
}

TEST(HttpListenerE2E, HeadersAreBoundedBeforeTheTokenAndMemoryStaysFlat) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess set(prefix, {"--set", "HttpToken=t0ken"});
  ASSERT_EQ(set.Wait(), 0) << set.Stderr();
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  const struct {
    const char* name;
    std::string request;
    int code;
  } rows[] = {
      {"90 lines, token", HeavyHead("t0ken", 90, 40), 200},
      {"90 lines, no token", HeavyHead("", 90, 40), 401},
      {"10,000 short lines, token", HeavyHead("t0ken", 10000, 8), 431},
      {"10,000 short lines, no token", HeavyHead("", 10000, 8), 431},
      {"one 40 KiB line, token", HeavyHead("t0ken", 1, 40 * 1024), 431},
      {"one 40 KiB line, no token", HeavyHead("", 1, 40 * 1024), 431},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Exchange(port, row.request).code, row.code);
  }
  // Heads of 8 MB each, from 8 clients at once: refused or cut off, and what
  // they sent is not kept.
  const long before = VmRssKiB(monitor.pid());
  std::vector<std::thread> clients;
  std::atomic<int> accepted{0};
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&] {
      int s = Connect(port);
      std::string head = "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer t0ken\r\n";
      const std::string lines = [] {
        std::string l;
        for (int i = 0; i < 1024; ++i) l += "X-a: b\r\n";
        return l;
      }();
      bool sent = SendAll(s, head);
      for (int i = 0; sent && i < 1024; ++i) sent = SendAll(s, lines);
      if (sent && SendAll(s, "\r\n") && ReadAnswer(s).code == 200) ++accepted;
      close(s);
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(Exchange(port, HeavyHead("t0ken", 1, 10)).code, 200);  // still serving
  const long after = VmRssKiB(monitor.pid());
  EXPECT_LT(after - before, 16 * 1024) << before << " KiB before, " << after << " KiB after";
  EXPECT_EQ(monitor.Stop(), 0);
}

TEST(HttpListenerE2E, HostAndBytesThatAreNotUtf8AreRefusedWithAProperAnswer) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port, "\"HttpHosts\"=\"caixa.loja\"\r\n\"HttpOrigins\"=\"http://pdv.loja\"\r\n");
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  const std::string p = std::to_string(port);
  auto request = [](const std::string& line, const std::string& headers) {
    return line + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
  };
  const struct {
    const char* name;
    std::string request;
    int code;
  } rows[] = {
      {"a rebound name", request("GET /v1/status", "Host: evil.example\r\n"), 421},
      {"a rebound name, the page", request("GET /", "Host: evil.example:" + p + "\r\n"), 421},
      {"a rebound name, a post", request("POST /v1/requests", "Host: evil.example\r\nContent-Length: 14\r\n") +
                                     R"({"number": 45})", 421},
      {"a name that ends in ours", request("GET /v1/status", "Host: caixa.loja.evil.example\r\n"), 421},
      {"a loopback address inside a name", request("GET /v1/status", "Host: 127.0.0.1.evil.example\r\n"), 421},
      {"a port above 65535", request("GET /v1/status", "Host: 127.0.0.1:99999\r\n"), 421},
      {"a port with a sign", request("GET /v1/status", "Host: localhost:+" + p + "\r\n"), 421},
      {"a good and a bad Host", request("GET /v1/status", "Host: 127.0.0.1\r\nHost: evil.example\r\n"), 400},
      {"no Host", request("GET /v1/status", ""), 400},
      {"localhost with port", request("GET /v1/status", "Host: localhost:" + p + "\r\n"), 200},
      {"LOCALHOST", request("GET /v1/status", "Host: LOCALHOST\r\n"), 200},
      {"127.0.0.1 with port", request("GET /v1/status", "Host: 127.0.0.1:" + p + "\r\n"), 200},
      {"127.8.9.10", request("GET /v1/status", "Host: 127.8.9.10\r\n"), 200},
      {"[::1] with port", request("GET /", "Host: [::1]:" + p + "\r\n"), 200},
      {"a name of HttpHosts", request("GET /v1/status", "Host: Caixa.Loja:" + p + "\r\n"), 200},
      {"a path that is not UTF-8", request("GET /%F4", "Host: 127.0.0.1\r\n"), 404},
      {"a broken sequence", request("GET /v1/%C3%28", "Host: 127.0.0.1\r\n"), 404},
      {"raw bytes in the path", request("GET /\xF4\x80", "Host: 127.0.0.1\r\n"), 404},
      {"an Origin that is not UTF-8", request("GET /v1/status", "Host: 127.0.0.1\r\nOrigin: http://\xF4\r\n"), 403},
      {"an allowed Origin", request("GET /v1/status", "Host: 127.0.0.1\r\nOrigin: http://pdv.loja\r\n"), 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Answer a = Exchange(port, row.request);
    EXPECT_EQ(a.code, row.code) << a.head;
    if (row.code == 200) continue;
    // A JSON body that says why in Portuguese, and nothing of the program's inner workings.
    const json body = json::parse(a.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << a.body;
    EXPECT_TRUE(body.contains("error") && body.at("error").is_string()) << a.body;
    for (const char* inner : {"type_error", "exception", "what()", "EXCEPTION"})
      EXPECT_EQ((a.head + a.body).find(inner), std::string::npos) << a.head << a.body;
  }
  EXPECT_EQ(FileRequest(prefix.driveC(), "45|"), "6,0,0");
  // The refused post ran nothing: the one file request is the only X reading.
  size_t readings = 0;
  for (const auto& l : prefix.JournalLines()) readings += l.rfind("Kelunord_FI_LeituraX(", 0) == 0;
  EXPECT_EQ(readings, 1u);
  EXPECT_EQ(monitor.Stop(), 0);
}

TEST(HttpListenerE2E, AHeadGetsTheHeadAloneAndTakesNoViewerPlace) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  // A GET follows each HEAD on its connection: the bytes after the HEAD's
  // head are the GET's answer, nothing in between.
  const struct {
    const char* path;
    const char* type;
  } rows[] = {
      {"/v1/events", "text/event-stream"}, {"/v1/status", "application/json"}, {"/", "text/html"},
      {"/metrics", "text/plain"},          {"/v1/openapi.json", "application/json"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const int s = Connect(port, 3s);
    SendAll(s, "HEAD " + std::string(row.path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" +
                   Get("/v1/status", "Connection: close\r\n"));
    std::string all;
    char buf[8192];
    for (ssize_t n; (n = recv(s, buf, sizeof buf, 0)) > 0;) all.append(buf, static_cast<size_t>(n));
    close(s);
    const size_t headEnd = all.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << all;
    const std::string head = all.substr(0, headEnd);
    EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
    EXPECT_NE(head.find(row.type), std::string::npos) << head;
    EXPECT_EQ(all.compare(headEnd + 4, 12, "HTTP/1.1 200"), 0) << all.substr(0, 600);
  }
  // More HEADs of the live feed than it has viewer places, left open: a
  // viewer still gets its stream.
  std::vector<int> heads;
  for (int i = 0; i < 130; ++i) {
    heads.push_back(Connect(port));
    SendAll(heads.back(), "HEAD /v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  }
  for (int s : heads) EXPECT_EQ(ReadAnswer(s).code, 200);
  const int viewer = Connect(port);
  SendAll(viewer, Get("/v1/events"));
  EXPECT_EQ(ReadAnswer(viewer).code, 200);
  close(viewer);
  for (int s : heads) close(s);
  EXPECT_EQ(monitor.Stop(), 0);
}

// An IPv4 address of this machine other than loopback; 0 when it has none.
in_addr_t OwnAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  in_addr_t found = 0;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
      const in_addr_t a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
      if ((ntohl(a) >> 24) != 127) found = a;
    }
  freeifaddrs(list);
  return found;
}

TEST(HttpListenerE2E, AClientOnAnotherAddressHoldsAtMostSixteenConnections) {
  const in_addr_t own = OwnAddress();
  if (!own) GTEST_SKIP() << "no address but loopback";
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port, "\"HttpBind\"=\"0.0.0.0\"\r\n");
  MonitorProcess set(prefix, {"--set", "HttpToken=t0ken"});
  ASSERT_EQ(set.Wait(), 0) << set.Stderr();
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  const std::string status = Get("/v1/status", "Authorization: Bearer t0ken\r\nConnection: close\r\n");
  const auto atCap = [&] { return ListenerRefusals(port, "client_at_cap", "t0ken"); };
  const long refusedBefore = atCap();
  ASSERT_GE(refusedBefore, 0) << "no refusal counters in /metrics";
  std::vector<int> held;
  for (int i = 0; i < 16; ++i) held.push_back(Connect(port, 10s, own));
  // The seventeenth from the same address is refused at once (the listener
  // counts it); loopback is not affected.
  const int extra = Connect(port, 10s, own);
  EXPECT_TRUE(WaitUntil([&] { return atCap() == refusedBefore + 1; })) << atCap() - refusedBefore << " refused";
  EXPECT_TRUE(ClosedWithin(extra, 10s));
  close(extra);
  // The listener took the sixteen before it: they were kept.
  for (int s : held) EXPECT_FALSE(ClosedWithin(s, 0ms));
  EXPECT_EQ(Exchange(port, status).code, 200);
  // One of the sixteen gone, the address may connect again, once the listener
  // has seen it go (a try before that is refused and counted).
  close(held.back());
  held.pop_back();
  int code = 0;
  EXPECT_TRUE(WaitUntil([&] {
    const int again = Connect(port, 10s, own);
    SendAll(again, status);
    code = ReadAnswer(again).code;
    close(again);
    return code != 0;
  }));
  EXPECT_EQ(code, 200);
  for (int s : held) close(s);
  EXPECT_EQ(monitor.Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
