// The real headless program with the HTTP interface on, against the virtual
// printer: the same calls and answers as command files, file and HTTP clients
// at once, idempotent retries across a kill, refusals, and abuse that leaves
// the file bridge serving.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "http_test_client.h"
#include "monitor_process.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// One request through the files, as a careful client writes it; the Status.txt line.
std::string FileRequest(const fs::path& dir, const std::string& text, const char* name = "Zarovi32.cmd") {
  fs::remove(dir / "Status.txt");
  WriteFile(dir / "req.tmp", text);
  fs::rename(dir / "req.tmp", dir / name);
  if (!WaitForFile(dir / "Status.txt", 10s)) return "(no reply)";
  std::string line = ReadFile(dir / "Status.txt");
  return line.substr(0, line.find("\r\n"));
}

struct Reply {
  int code = 0;
  json body;
};

Reply Post(httplib::Client& client, const json& request, const std::string& key = "",
           const std::string& token = "") {
  httplib::Headers headers;
  if (!key.empty()) headers.emplace("Idempotency-Key", key);
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  auto r = client.Post("/v1/requests", headers, request.dump(), "application/json");
  if (!r) return {-1, nullptr};
  return {r->status, json::parse(r->body, nullptr, false)};
}

// The journal without the calls that name the return file, which differ by design.
std::vector<std::string> DriverCalls(const TestPrefix& prefix) {
  std::vector<std::string> calls;
  for (auto& l : prefix.JournalLines())
    if (l.rfind("Kelunord_FI_SetReturnFileName", 0) != 0) calls.push_back(l);
  return calls;
}

// A sale and two queries, as request texts of the current format (the last
// one legacy: an X reading in the older numbering).
const std::vector<std::vector<std::string>> kSale = {
    {"3"},
    {"89", "001", "ARROZ", "II", "I", "1", "2", "3,50", "$", "0000"},
    {"89", "002", "FEIJÃO", "II", "I", "1", "1", "8,90", "$", "0000"},
    {"40", "A", "$", "0"},
    {"23", "Dinheiro", "20,00"},
    {"82", "Obrigado"},
    {"55", "x"},
    {"61", "x"},
    {"25", "x"},  // an integer parameter that does not convert
};

std::string Cp1252(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC3) out += static_cast<char>(0x40 + static_cast<unsigned char>(utf8[++i]));
    else out += static_cast<char>(c);
  }
  return out;
}

TEST(HttpE2E, ASaleOverHttpMakesTheSameCallsAndAnswersAsInFiles) {
  // Through the files.
  TestPrefix filePrefix;
  WriteHttpSettings(filePrefix, 0);
  std::vector<std::string> fileLines, fileReturns;
  {
    MonitorProcess monitor(filePrefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    for (const auto& r : kSale) {
      std::string text;
      for (const auto& f : r) text += Cp1252(f) + "|";
      fileLines.push_back(FileRequest(filePrefix.driveC(), text));
      const fs::path ret = filePrefix.driveC() / "Retorno.txt";
      fileReturns.push_back(fs::exists(ret) ? ReadFile(ret) : "");
    }
    EXPECT_EQ(monitor.Stop(), 0);
  }
  // Over HTTP.
  TestPrefix httpPrefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(httpPrefix, port);
  std::vector<std::string> httpLines, httpReturns;
  {
    MonitorProcess monitor(httpPrefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    httplib::Client client("127.0.0.1", port);
    KeepHttpAnswers(client);
    for (const auto& r : kSale) {
      json params = json::array();
      for (size_t i = 1; i < r.size(); ++i) params.push_back(r[i]);
      Reply reply = Post(client, {{"number", std::stoi(r[0])}, {"params", params}});
      if (reply.code == 400) {
        EXPECT_NE(reply.body["error"].get<std::string>().find("P1"), std::string::npos);  // names the parameter
        httpLines.push_back("(no reply)");
        httpReturns.push_back("");
        continue;
      }
      ASSERT_EQ(reply.code, 200) << reply.body;
      httpLines.push_back(reply.body["statusLine"]);
      std::string lines;
      for (auto& l : reply.body["return"]) lines += Cp1252(l.get<std::string>()) + "\r\n";
      httpReturns.push_back(lines);
    }
    // kelunord-send prints the same over HTTP as through the files.
    for (std::vector<std::string> args : {std::vector<std::string>{"61"}, {"--legacy", "6"}, {"0"}}) {
      auto run = [&](std::vector<std::string> extra) {
        std::string cmd = "KELUNORD_PREFIX=" + httpPrefix.root().string() + " " + BuiltProgram("kelunord-send").string();
        for (auto& a : extra) cmd += " " + a;
        for (auto& a : args) cmd += " " + a;
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        return std::make_pair(WEXITSTATUS(pclose(p)), out);
      };
      auto viaFiles = run({});
      auto viaHttp = run({"--url", "http://127.0.0.1:" + std::to_string(port), "--key", "send-" + args.back()});
      EXPECT_EQ(viaHttp, viaFiles) << args.back();
    }
    EXPECT_EQ(monitor.Stop(), 0);
  }
  EXPECT_EQ(httpLines, fileLines);
  EXPECT_EQ(httpReturns, fileReturns);
  auto fileCalls = DriverCalls(filePrefix), httpCalls = DriverCalls(httpPrefix);
  fileCalls.pop_back();  // the port closed at the end; the HTTP run goes on with kelunord-send's requests
  ASSERT_GE(httpCalls.size(), fileCalls.size());
  EXPECT_EQ(std::vector<std::string>(httpCalls.begin(), httpCalls.begin() + static_cast<long>(fileCalls.size())),
            fileCalls);
}

TEST(HttpE2E, FourHttpClientsAndAFileClientEachRequestRunsOnceWithItsOwnReply) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  constexpr int kHttpClients = 4, kPerHttpClient = 450, kFileRequests = 200;  // 2,000 in all
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kHttpClients; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      KeepHttpAnswers(client);
      for (int i = 0; i < kPerHttpClient; ++i) {
        // Odd requests ask for a command that does not exist: their reply must say so.
        const bool real = i % 2 == 0;
        Reply r = Post(client, {{"number", real ? 7 : 999}, {"params", {"h" + std::to_string(c) + "-" + std::to_string(i)}}});
        const bool own = r.code == 200 && r.body["ok"] == real &&
                         r.body["function"] == (real ? "Kelunord_FI_AumentaDescricaoItem" : "");
        if (!own) ++wrong;
      }
    });
  }
  int fileWrong = 0;
  for (int i = 0; i < kFileRequests; ++i) {
    const bool real = i % 2 == 0;
    const std::string line = FileRequest(prefix.driveC(), (real ? "7|f-" : "999|f-") + std::to_string(i) + "|");
    if (line != (real ? "6,0,0" : "0,0,0")) ++fileWrong;
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(fileWrong, 0);
  EXPECT_EQ(monitor.Stop(), 0);
  // Every request that reaches the driver ran exactly once.
  std::map<std::string, int> runs;
  for (const auto& l : prefix.JournalLines())
    if (l.rfind("Kelunord_FI_AumentaDescricaoItem(", 0) == 0) runs[l]++;
  EXPECT_EQ(runs.size(), static_cast<size_t>(kHttpClients * kPerHttpClient / 2 + kFileRequests / 2));
  for (auto& [call, n] : runs) EXPECT_EQ(n, 1) << call;
}

TEST(HttpE2E, AnUnwitnessedCallKilledMidwayStaysUnknownAndNeverRunsAgain) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  // A payment has no witness (bridge/witness_table.cpp): the printer cannot tell whether it ran.
  const json sale = {{"number", 23}, {"params", {"Dinheiro", "20,00"}}};
  const json query = {{"number", 61}, {"params", {"x"}}};
  {
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    httplib::Client client("127.0.0.1", port);
    KeepHttpAnswers(client);
    PrinterHold hold(prefix, "Kelunord_FI_EfetuaFormaPagamento", 1, At::Before);
    std::thread caller([&] { Post(client, sale, "venda-1"); });
    const bool held = hold.WaitHeld();
    kill(monitor.pid(), SIGKILL);  // during the driver call
    monitor.Wait();
    caller.join();
    ASSERT_TRUE(held) << monitor.Stderr();
    ASSERT_EQ(Count(prefix.JournalLines(), "Kelunord_FI_EfetuaFormaPagamento("), 1u);
  }  // the point cleared before the monitor starts again
  MonitorProcess restarted(prefix);
  ASSERT_TRUE(WaitHttp(port)) << restarted.Stderr();
  httplib::Client client("127.0.0.1", port);
  KeepHttpAnswers(client);
  for (int retry = 0; retry < 2; ++retry) {
    Reply r = Post(client, sale, "venda-1");
    EXPECT_EQ(r.code, 424);  // outcome unknown: a status that retry policies leave alone
    EXPECT_EQ(r.body["type"], "urn:kelunord:problem:outcome-unknown") << r.body;
    EXPECT_EQ(r.body["number"], 23);
  }
  Reply first = Post(client, query, "consulta-1");
  ASSERT_EQ(first.code, 200);
  // kelunord-send --state: what the monitor knows of a key, and its exit status.
  auto state = [&](const std::string& key) {
    const std::string cmd = BuiltProgram("kelunord-send").string() + " --url http://127.0.0.1:" +
                            std::to_string(port) + " --key " + key + " --state 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    return std::make_pair(WEXITSTATUS(pclose(p)), out);
  };
  EXPECT_EQ(state("venda-1"), std::make_pair(4, std::string("unknown\n")));
  EXPECT_EQ(state("consulta-1").first, 0);
  EXPECT_EQ(state("consulta-1").second.rfind("done\n", 0), 0u);
  EXPECT_EQ(state("nunca-vista"), std::make_pair(2, std::string("unseen\n")));
  EXPECT_EQ(Post(client, query, "consulta-1").body, first.body);  // recorded: no second call
  EXPECT_EQ(Post(client, sale, "consulta-1").code, 422);          // the same key for another body
  EXPECT_EQ(restarted.Stop(), 0);
  EXPECT_EQ(Count(prefix.JournalLines(), "Kelunord_FI_EfetuaFormaPagamento("), 1u);
  EXPECT_EQ(Count(prefix.JournalLines(), "Kelunord_FI_NumeroSerie("), 1u);
}

// A witnessed keyed call interrupted by kill -9, before the printer did the
// work or after: after the restart the printer's witnesses settle the key,
// and the retry runs the call once, or gets the rebuilt answer without a
// second call. The paper tape shows each document once.
struct WitnessCase {
  const char* name;
  std::vector<json> setup;  // unkeyed requests that bring the printer to the call
  json call;
  const char* function;  // the driver function the call makes
  const char* onTape;    // printed once per run of the call
};

void PrintTo(const WitnessCase& c, std::ostream* os) { *os << c.name; }

json Req(int number, std::vector<std::string> params = {}) { return {{"number", number}, {"params", params}}; }

const json kOpen = Req(3);
const json kItem = Req(89, {"001", "ARROZ", "II", "I", "1", "2", "3,50", "$", "0000"});
const json kItem2 = Req(89, {"002", "FEIJAO", "II", "I", "1", "2", "8,90", "$", "0000"});
const WitnessCase kWitnessCases[] = {
    {"open", {}, kOpen, "Kelunord_FI_AbreCupom(", "CCF:"},
    {"item", {kOpen}, kItem, "Kelunord_FI_VendeItem(", "ARROZ"},
    {"close", {kOpen, kItem2, Req(40, {"A", "$", "0"}), Req(23, {"Dinheiro", "20,00"})}, Req(82, {"Volte sempre"}),
     "Kelunord_FI_TerminaFechamentoCupom(", "Volte sempre"},
    {"cancel", {kOpen, kItem2}, Req(9), "Kelunord_FI_CancelaCupom(", "CUPOM FISCAL CANCELADO"},
    {"xreading", {}, Req(45), "Kelunord_FI_LeituraX(", "LEITURA X"},
    {"reduction", {kOpen, kItem2, Req(40, {"A", "$", "0"}), Req(23, {"Dinheiro", "20,00"}), Req(82, {"x"})},
     Req(71, {"", ""}), "Kelunord_FI_ReducaoZ(", "MOVIMENTO DO DIA"},
};

std::string Tail(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
  return out;
}

class WitnessKill : public ::testing::TestWithParam<std::tuple<WitnessCase, bool>> {};

TEST_P(WitnessKill, TheRestartSettlesTheKeyAndTheCallRunsOnce) {
  const auto& [c, afterWork] = GetParam();
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  prefix.SetIni("simulador", "Bobina", (prefix.tapePath()).string());
  {
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    httplib::Client client("127.0.0.1", port);
    KeepHttpAnswers(client);
    for (const json& r : c.setup) {
      Reply reply = Post(client, r);
      ASSERT_EQ(reply.code, 200) << reply.body;
      ASSERT_EQ(reply.body["ok"], true) << r << reply.body << Tail(prefix.JournalLines());
    }
    EXPECT_EQ(monitor.Stop(), 0);
  }
  const size_t printedBefore = TapeCount(prefix, c.onTape);
  const size_t calledBefore = Count(prefix.JournalLines(), c.function);
  // Kill -9 while the printer holds the call before the work, or after it.
  {
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    ASSERT_TRUE(WaitHttp(port)) << monitor.Stderr();
    httplib::Client client("127.0.0.1", port);
    KeepHttpAnswers(client);
    client.set_read_timeout(30s);
    PrinterHold hold(prefix, c.function, 1, afterWork ? At::After : At::Before);
    std::thread caller([&] { Post(client, c.call, "chave-1"); });
    const bool held = hold.WaitHeld();
    kill(monitor.pid(), SIGKILL);
    monitor.Wait();
    caller.join();
    ASSERT_TRUE(held) << Tail(prefix.JournalLines()) << monitor.Stderr();
    ASSERT_EQ(Count(prefix.JournalLines(), c.function), calledBefore + 1) << Tail(prefix.JournalLines());
  }  // the point cleared before the monitor starts again
  EXPECT_EQ(TapeCount(prefix, c.onTape), printedBefore + (afterWork ? 1 : 0));
  MonitorProcess restarted(prefix);
  ASSERT_TRUE(WaitHttp(port)) << restarted.Stderr();
  httplib::Client client("127.0.0.1", port);
  KeepHttpAnswers(client);
  // The listener answers before the bridge runs; only a running bridge can ask the printer.
  auto running = [&] {
    auto s = client.Get("/v1/status");
    return s && s->status == 200 && json::parse(s->body, nullptr, false).value("running", false);
  };
  for (int i = 0; i < 1000 && !running(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(running()) << restarted.Stderr();
  // Settled at the start (or by this lookup): done, or released as never run.
  const json state = KeyStateOnceSettled(client, "chave-1");
  ASSERT_FALSE(state.is_null());
  EXPECT_EQ(state["state"], afterWork ? "done" : "not run") << state;
  Reply retry = Post(client, c.call, "chave-1");
  ASSERT_EQ(retry.code, 200) << retry.body << Tail(prefix.JournalLines());
  if (afterWork) {
    EXPECT_EQ(retry.body["settled"]["outcome"], "done") << retry.body;
    EXPECT_EQ(retry.body["ok"], true);
    EXPECT_TRUE(retry.body.contains("return_error"));
    EXPECT_FALSE(retry.body["statusLine"].get<std::string>().empty());
  } else {
    EXPECT_FALSE(retry.body.contains("settled")) << retry.body;  // it ran now
    EXPECT_EQ(retry.body["ok"], true) << retry.body;
  }
  EXPECT_EQ(Post(client, c.call, "chave-1").body, retry.body);  // answered from now on
  EXPECT_EQ(restarted.Stop(), 0);
  // The printer's journal and tape: one more call only when the first never did the work.
  EXPECT_EQ(Count(prefix.JournalLines(), c.function), calledBefore + (afterWork ? 1 : 2));
  EXPECT_EQ(TapeCount(prefix, c.onTape), printedBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, WitnessKill,
                         ::testing::Combine(::testing::ValuesIn(kWitnessCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_KilledAfterTheWork" : "_KilledBeforeTheWork");
                         });

// The monitor's wall clock, moved by the test: libfaketime reads the offset
// from a file at each look at the time; the steady clock and the files' times
// stay true.
class FakeWallClock {
 public:
  static constexpr const char* kLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  explicit FakeWallClock(const fs::path& file) : file_(file) { Set(0s); }
  bool Available() const { return fs::exists(kLibrary); }
  // The environment of a program that lives by this clock.
  std::vector<std::string> Environment() const {
    return {std::string("LD_PRELOAD=") + kLibrary, "FAKETIME_TIMESTAMP_FILE=" + file_.string(), "FAKETIME_NO_CACHE=1",
            "DONT_FAKE_MONOTONIC=1", "FAKETIME_DONT_FAKE_MONOTONIC=1", "NO_FAKE_STAT=1"};
  }
  // The clock runs on from `offset` ahead of the true time.
  void Set(std::chrono::seconds offset) {
    // In one rename: a reader never meets a half-written offset.
    WriteFile(file_.string() + ".tmp", "+" + std::to_string(offset.count()) + "\n");
    fs::rename(file_.string() + ".tmp", file_);
  }

 private:
  fs::path file_;
};

TEST(HttpE2E, KeysExpireWhileTheMonitorRunsAndTheirCountIsBounded) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  FakeWallClock clock(prefix.root() / "faketime");
  ASSERT_TRUE(clock.Available()) << FakeWallClock::kLibrary << " missing (scripts/deps.sh test)";
  // An hour's lifetime: no key expires before the test moves the clock, however slow the machine.
  std::vector<std::string> env = clock.Environment();
  env.insert(env.end(), {"KELUNORD_HTTP_KEY_LIFETIME=3600", "KELUNORD_HTTP_KEY_LIMIT=2"});
  MonitorProcess monitor(prefix, {}, env);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  httplib::Client client("127.0.0.1", port);
  const json query = {{"number", 61}, {"params", {"x"}}};
  EXPECT_EQ(Post(client, query, "k1").code, 200);
  EXPECT_EQ(Post(client, query, "k2").code, 200);
  Reply full = Post(client, query, "k3");
  EXPECT_EQ(full.code, 503);
  EXPECT_NE(full.body["error"].get<std::string>().find("cheio"), std::string::npos) << full.body;
  EXPECT_EQ(Count(prefix.JournalLines(), "Kelunord_FI_NumeroSerie("), 2u);  // the refused one never ran
  clock.Set(2h);  // k1 and k2 expire while the monitor runs
  EXPECT_EQ(Post(client, query, "k3").code, 200);
  EXPECT_EQ(Post(client, query, "k4").code, 200);
  EXPECT_EQ(Post(client, query, "k5").code, 503);  // the bound holds again
  EXPECT_EQ(monitor.Stop(), 0);
  EXPECT_EQ(Count(prefix.JournalLines(), "Kelunord_FI_NumeroSerie("), 4u);
}

TEST(HttpE2E, ANonLoopbackAddressNeedsATokenAndATokenIsChecked) {
  {
    TestPrefix prefix;
    WriteHttpSettings(prefix, FreeLoopbackPort(), "\"HttpBind\"=\"0.0.0.0\"\r\n");
    MonitorProcess monitor(prefix);
    EXPECT_EQ(monitor.Wait(), 2);
    EXPECT_NE(monitor.Stderr().find("HttpToken"), std::string::npos) << monitor.Stderr();
    EXPECT_TRUE(prefix.JournalLines().empty() || Count(prefix.JournalLines(), "AbrePortaSerial") == 0);
  }
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  // --set stores the token's digest only.
  MonitorProcess set(prefix, {"--set", "HttpToken=s3cret-token"});
  ASSERT_EQ(set.Wait(), 0) << set.Stderr();
  EXPECT_EQ(ReadFile(prefix.root() / "system.reg").find("s3cret-token"), std::string::npos);
  MonitorProcess show(prefix, {"--settings"});
  show.Wait();
  EXPECT_NE(show.Stdout().find("HttpToken=(definido)"), std::string::npos) << show.Stdout();
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  httplib::Client client("127.0.0.1", port);
  KeepHttpAnswers(client);
  EXPECT_EQ(Post(client, {{"number", 45}}).code, 401);
  EXPECT_EQ(Post(client, {{"number", 45}}, "", "wrong").code, 401);
  EXPECT_EQ(Post(client, {{"number", 45}}, "", "s3cret-token").code, 200);
  EXPECT_EQ(monitor.Stop(), 0);
}

// Sends raw bytes and reads until the server closes or answers; the reply's first line.
std::string Raw(int port, const std::string& bytes) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "(no connection)";
  [[maybe_unused]] auto n = send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  timeval tv{20, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string reply;
  char buf[4096];
  ssize_t got;
  while ((got = recv(s, buf, sizeof buf, 0)) > 0) {
    reply.append(buf, static_cast<size_t>(got));
    if (reply.find("\r\n") != std::string::npos) break;
  }
  close(s);
  return reply.empty() ? "(closed)" : reply.substr(0, reply.find("\r\n"));
}

TEST(HttpE2E, AnEmptyIdempotencyKeyIsRefusedAndNothingRuns) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  const std::string body = R"({"number": 45})";
  for (const char* header : {"Idempotency-Key:", "Idempotency-Key:   "}) {
    SCOPED_TRACE(header);
    EXPECT_EQ(Raw(port, "POST /v1/requests HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(header) +
                            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body)
                  .substr(0, 12),
              "HTTP/1.1 400");
  }
  EXPECT_EQ(monitor.Stop(), 0);
  EXPECT_EQ(Count(prefix.JournalLines(), "Kelunord_FI_LeituraX("), 0u);
}

TEST(HttpE2E, AbusiveRequestsAreAnsweredWithErrorsWhileFilesAreServed) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  // A client that never finishes its header: cut off after the header time-out.
  std::string slow;
  std::thread slowClient([&] { slow = Raw(port, "POST /v1/requests HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-"); });
  auto post = [&](const std::string& body) {
    return Raw(port, "POST /v1/requests HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  };
  const struct {
    const char* name;
    std::string reply;
    const char* status;
  } cases[] = {
      {"malformed JSON", post("{\"number\": 45,"), "HTTP/1.1 400"},
      {"wrong types", post(R"({"number": [45], "params": {}})"), "HTTP/1.1 400"},
      {"too many parameters", post(R"({"number": 1, "params": ["","","","","","","","","","","","","","","",""]})"), "HTTP/1.1 400"},
      {"huge body", post(std::string(200 * 1024, ' ')), "HTTP/1.1 413"},
      {"not HTTP", Raw(port, "\x16\x03\x01 hello\r\n\r\n"), "HTTP/1.1 400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reply.substr(0, 12), c.status) << c.reply;
    EXPECT_EQ(FileRequest(prefix.driveC(), "45|"), "6,0,0");  // the bridge keeps serving files
  }
  slowClient.join();
  EXPECT_EQ(slow.substr(0, 12), "HTTP/1.1 400") << slow;  // after the header time-out
  EXPECT_EQ(FileRequest(prefix.driveC(), "45|"), "6,0,0");
  // The status tells the sources apart.
  httplib::Client client("127.0.0.1", port);
  KeepHttpAnswers(client);
  auto status = client.Get("/v1/status");
  ASSERT_TRUE(status);
  json doc = json::parse(status->body);
  EXPECT_EQ(doc["running"], true);
  EXPECT_EQ(doc["counts"]["file"], 6);
  EXPECT_GE(doc["counts"]["refused"], 3);
  EXPECT_EQ(doc["recent"][0]["source"], "file");
  EXPECT_EQ(doc["recent"][0]["function"], "Kelunord_FI_LeituraX");
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("Kelunord_FI_LeituraX"), std::string::npos);
  EXPECT_EQ(monitor.Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
