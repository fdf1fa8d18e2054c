// The trail a settlement leaves, against the real headless program: a settled
// key keeps who, when and what for its lifetime, counted from the decision;
// a person's settlement and the receipts' own settlement lines reach the
// activity log with their time; a receipt left for a person shows why on the
// status and the page, and kelunord-send settles it with the token.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <ctime>
#include <fstream>
#include <regex>

#include "receipt_e2e_support.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;

const std::string kToken = "t0ken";

// The registry with the HTTP port, the activity log on, and the token set.
void PrepareMonitor(TestPrefix& prefix, int port) {
  WriteHttpSettings(prefix, port, "\"ArqLog\"=dword:00000001\r\n");
  MonitorProcess set(prefix, {"--set", "HttpToken=" + kToken});
  ASSERT_EQ(set.Wait(), 0) << set.Stderr();
}

std::string ActivityLog(const TestPrefix& prefix) {
  const fs::path log = prefix.root() / "KelunordMonitor.log";
  return fs::exists(log) ? ReadFile(log) : std::string();
}

// A line of the activity log that starts with the local time and holds `text`.
bool TimedLineWith(const TestPrefix& prefix, const std::string& text) {
  static const std::regex timed("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d ");
  std::istringstream lines(ActivityLog(prefix));
  for (std::string line; std::getline(lines, line);)
    if (line.find(text) != std::string::npos && std::regex_search(line, timed)) return true;
  return false;
}

json Get(httplib::Client& client, const std::string& path) {
  auto r = client.Get(path);
  return r ? json::parse(r->body, nullptr, false) : json();
}

struct Sent {
  int status;
  std::string out, err;
};

Sent RunSend(const TestPrefix& prefix, const std::string& args) {
  const std::string out = (prefix.root() / "send.out").string(), err = (prefix.root() / "send.err").string();
  const std::string cmd = "KELUNORD_HTTP_TOKEN=" + kToken + " " + BuiltProgram("kelunord-send").string() + " " +
                          args + " >" + out + " 2>" + err;
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

// Two keys whose requests died in the call two days ago: a person settles
// one done and one not run. Each tells its settlement for a lifetime from
// then (not from when it was taken, which is past it), and each settlement
// is in the activity log with the key, the outcome, who and when.
TEST(SettlementTrail, ASettledKeyTellsWhoWhenAndWhatUntilItExpiresAndTheLogHasIt) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  PrepareMonitor(prefix, port);
  const fs::path keys = prefix.root() / "http-keys";
  fs::create_directories(keys);
  fs::permissions(keys, fs::perms::owner_all, fs::perm_options::replace);
  {
    std::ofstream log(keys / "keys.log", std::ios::binary);
    for (const char* key : {"caiu-1", "caiu-2"})
      log << json{{"key", key}, {"body", "d"}, {"number", 45}, {"created", std::time(nullptr) - 2 * 86400},
                  {"state", "started"}}
                 .dump()
          << "\n";
  }
  Monitor m(prefix, port);
  m.client.set_bearer_token_auth(kToken);
  ASSERT_TRUE(WaitHttp(port)) << m.process.Stderr();
  const json first = Get(m.client, "/v1/requests/caiu-1");
  ASSERT_TRUE(first.is_object()) << m.process.Stderr();
  ASSERT_EQ(first.value("state", ""), "unknown") << first;

  const struct {
    const char* key;
    const char* outcome;
    const char* by;
    const char* state;
  } rows[] = {{"caiu-1", "done", "Ana, gerente", "done"}, {"caiu-2", "not run", "Beto", "not run"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    auto settled = m.client.Post(std::string("/v1/requests/") + row.key + "/settle",
                                 json{{"outcome", row.outcome}, {"by", row.by}}.dump(), "application/json");
    ASSERT_TRUE(settled);
    ASSERT_EQ(settled->status, 200) << settled->body;
    const json state = Get(m.client, std::string("/v1/requests/") + row.key);
    EXPECT_EQ(state.value("state", ""), row.state) << state;
    ASSERT_TRUE(state.contains("settled")) << state;
    EXPECT_EQ(state["settled"].value("by", ""), row.by) << state;
    EXPECT_EQ(state["settled"].value("outcome", ""), row.outcome) << state;
    EXPECT_EQ(state["settled"].value("at", ""), json::parse(settled->body)["settled"].value("at", "")) << state;
    EXPECT_GT(state.value("expires", ""), state["settled"].value("at", "")) << state;
    EXPECT_TRUE(WaitFor([&] {
      return TimedLineWith(prefix, std::string("Idempotency-Key ") + row.key + ": " + row.outcome) &&
             TimedLineWith(prefix, std::string("por ") + row.by);
    })) << ActivityLog(prefix);
  }
  EXPECT_EQ(m.process.Stop(), 0);
  // Kept across a restart too.
  Monitor again(prefix, port);
  again.client.set_bearer_token_auth(kToken);
  ASSERT_TRUE(WaitHttp(port)) << again.process.Stderr();
  EXPECT_EQ(Get(again.client, "/v1/requests/caiu-2")["settled"].value("by", ""), "Beto");
  EXPECT_EQ(again.process.Stop(), 0);
}

// A receipt that the counters cannot explain: the status gives the counters
// read and those a printed receipt would have left, the page's table a
// column for the reason; kelunord-send --settle settles it with the token,
// the receipt then tells who settled it, and the log has both the monitor's
// own settlement line and the person's, each with its time.
TEST(SettlementTrail, AReceiptLeftForAPersonShowsWhyAndIsSettledWithKelunordSend) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  PrepareMonitor(prefix, port);
  StartPrinter(prefix);
  {
    // Killed while the printer sells the first item.
    Monitor m(prefix, port);
    m.client.set_bearer_token_auth(kToken);
    ASSERT_TRUE(m.process.WaitReady()) << m.process.Stderr();
    ASSERT_TRUE(WaitHttp(port));
    PrinterHold selling(prefix, "Kelunord_FI_VendeItem", 1, At::After);
    std::thread caller([&] { PostReceipt(m.client, Receipt("A"), "pessoa"); });
    const bool reached = selling.WaitHeld();
    kill(m.process.pid(), SIGKILL);
    m.process.Wait();
    caller.join();
    ASSERT_TRUE(reached) << m.process.Stderr();
  }
  // The printer's own memory: no document open, the counter three further.
  const fs::path state = prefix.iniPath().parent_path() / "zarovi32.state";
  std::string text = ReadFile(state);
  std::smatch coo;
  ASSERT_TRUE(std::regex_search(text, coo, std::regex("\ncoo=(\\d+)\r?\n"))) << text;
  const int64_t cooBefore = std::stoll(coo[1].str()) - 1;  // the receipt had opened
  text.replace(static_cast<size_t>(coo.position(1)), static_cast<size_t>(coo.length(1)),
               std::to_string(cooBefore + 4));
  text = std::regex_replace(text, std::regex("\ndoc\\.(item|payment)=[^\n]*"), "");
  text = std::regex_replace(text, std::regex("\ndoc\\.kind=[^\n]*"), "\ndoc.kind=0");
  WriteFile(state, text);

  Monitor m(prefix, port);
  m.client.set_bearer_token_auth(kToken);
  ASSERT_TRUE(WaitHttp(port)) << m.process.Stderr();
  ASSERT_TRUE(WaitFor([&] { return Get(m.client, "/v1/receipts/pessoa").value("state", "") == "person"; }));
  const json waiting = Get(m.client, "/v1/status")["receiptsWaiting"];
  ASSERT_EQ(waiting.size(), 1u) << waiting;
  ASSERT_TRUE(waiting[0].contains("read") && waiting[0].contains("whenPrinted")) << waiting;
  EXPECT_EQ(waiting[0]["read"].value("coo", int64_t{-1}), cooBefore + 4) << waiting;
  EXPECT_EQ(waiting[0]["read"].value("open", int64_t{-1}), 0) << waiting;
  EXPECT_EQ(waiting[0]["whenPrinted"].value("coo", int64_t{-1}), cooBefore + 1) << waiting;
  EXPECT_EQ(waiting[0]["whenPrinted"].value("paid", int64_t{-1}), 7000) << waiting;
  auto page = m.client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<th>Motivo</th>"), std::string::npos);
  EXPECT_NE(page->body.find("why: r.why"), std::string::npos) << "the reason reaches the table's rows";
  EXPECT_TRUE(WaitFor([&] { return TimedLineWith(prefix, "cupom interrompido pessoa: "); })) << ActivityLog(prefix);

  const std::string url = " --url http://127.0.0.1:" + std::to_string(port);
  // What the option refuses before anything is sent.
  for (const char* wrong : {" --settle pessoa --outcome talvez --by Ana", " --settle pessoa --outcome printed",
                            " --outcome printed --by Ana"}) {
    const Sent refused = RunSend(prefix, url + wrong);
    EXPECT_EQ(refused.status, 3) << wrong << refused.err;
  }
  EXPECT_EQ(Get(m.client, "/v1/receipts/pessoa").value("state", ""), "person");
  const Sent sent = RunSend(prefix, url + " --settle pessoa --outcome not-printed --by 'Ana, gerente'");
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  EXPECT_NE(sent.out.find("not run by Ana, gerente"), std::string::npos) << sent.out;
  const json settled = Get(m.client, "/v1/receipts/pessoa");
  EXPECT_EQ(settled.value("state", ""), "not run") << settled;
  EXPECT_EQ(settled["settled"].value("by", ""), "Ana, gerente") << settled;
  EXPECT_TRUE(WaitFor([&] { return TimedLineWith(prefix, "Acerto manual de cupom pessoa: not run por Ana, gerente em "); }))
      << ActivityLog(prefix);
  // Settled once: a second decision is refused.
  EXPECT_EQ(RunSend(prefix, url + " --settle pessoa --outcome printed --by Beto").status, 3);

  const HttpReply printed = PostReceipt(m.client, Receipt("A"), "pessoa");
  EXPECT_EQ(printed.code, 200) << printed.text;
  EXPECT_EQ(TapeCount(prefix, "FIM A"), 1u);
  EXPECT_EQ(m.process.Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
