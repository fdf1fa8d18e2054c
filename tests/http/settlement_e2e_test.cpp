// A keyed call killed after it reached the driver and before the printer did
// the work, then another client uses the printer before the key is judged:
// the key must never be settled "done" from a change that was not its own.
// The paper tape is the judge.
#include <gtest/gtest.h>
#include <signal.h>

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

struct Command {
  const char* name;
  const char* keyedFunction;  // what the keyed call reaches in the driver
  json keyed;                 // the keyed call
  std::string fileRequest;    // a command file of the same kind from another client
  const char* keyedOnTape;    // printed by the keyed call's own document
  const char* fileOnTape;     // printed by the file client's
  bool openReceipt;           // the printer must have a receipt open first
};

const Command kCommands[] = {
    {"xreading", "Kelunord_FI_LeituraX(", {{"number", 45}}, "45|", "LEITURA X", "LEITURA X", false},
    {"item", "Kelunord_FI_VendeItem(",
     {{"number", 89}, {"params", {"001", "ARROZ", "II", "I", "1", "2", "3,50", "$", "0000"}}},
     "89|002|FEIJAO|II|I|1|2|8,90|$|0000|", "ARROZ", "FEIJAO", true},
};

enum class Between {
  FileAtRestart,  // a command file lies in the watch directory when the monitor starts again
  HttpOff,        // the monitor runs a while without HTTP and a file client prints
};

struct Case {
  Command command;
  Between between;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.command.name; }

void WriteCommandFile(const fs::path& dir, const std::string& text) {
  fs::remove(dir / "Status.txt");
  WriteFile(dir / "req.tmp", text);
  fs::rename(dir / "req.tmp", dir / "Zarovi32.cmd");
}

std::string StatusLine(const fs::path& dir) {
  if (!WaitForFile(dir / "Status.txt", 10s)) return "(no reply)";
  std::string line = ReadFile(dir / "Status.txt");
  return line.substr(0, line.find("\r\n"));
}

std::string JournalTail(const TestPrefix& prefix) {
  const auto lines = prefix.JournalLines();
  std::string out;
  for (size_t i = lines.size() > 10 ? lines.size() - 10 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
  return out;
}

bool WaitRunning(httplib::Client& client) {
  for (int i = 0; i < 1000; ++i) {
    auto s = client.Get("/v1/status");
    if (s && s->status == 200 && json::parse(s->body, nullptr, false).value("running", false)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class SettlementAfterAnotherCall : public ::testing::TestWithParam<Case> {};

TEST_P(SettlementAfterAnotherCall, NeverCreditsTheKeyWithAChangeItDidNotMake) {
  const Case& c = GetParam();
  // The race between the start-up and the first file cycle: run it a few times.
  for (int round = 0; round < (c.between == Between::FileAtRestart ? 3 : 1); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TestPrefix prefix;
    const int port = FreeLoopbackPort();
    WriteHttpSettings(prefix, port);
    prefix.SetIni("simulador", "Bobina", prefix.tapePath().string());
    const fs::path watch = prefix.driveC();
    {
      MonitorProcess monitor(prefix);
      ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
      ASSERT_TRUE(WaitHttp(port)) << monitor.Stderr();
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30s);
      if (c.command.openReceipt) {
        ASSERT_EQ(PostRequest(client, {{"number", 3}}).code, 200);
      }
      // Killed while the printer holds the keyed call before its work.
      PrinterHold hold(prefix, c.command.keyedFunction, 1, At::Before);
      std::thread caller([&] { PostRequest(client, c.command.keyed, "chave-1"); });
      const bool reached = hold.WaitHeld();
      kill(monitor.pid(), SIGKILL);
      monitor.Wait();
      caller.join();
      ASSERT_TRUE(reached) << monitor.Stderr();
      EXPECT_EQ(Count(prefix.JournalLines(), c.command.keyedFunction), 1u);
    }  // the point cleared before the monitor starts again
    ASSERT_EQ(TapeCount(prefix, c.command.keyedOnTape), 0u);  // the keyed call never printed

    if (c.between == Between::FileAtRestart) {
      WriteCommandFile(watch, c.command.fileRequest);  // there before the monitor starts
    } else {
      WriteHttpSettings(prefix, 0);  // HTTP off for a while; a file client prints
      MonitorProcess monitor(prefix);
      ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
      WriteCommandFile(watch, c.command.fileRequest);
      EXPECT_EQ(StatusLine(watch).substr(0, 2), "6,") << JournalTail(prefix);
      EXPECT_EQ(monitor.Stop(), 0);
      WriteHttpSettings(prefix, port);
    }

    MonitorProcess restarted(prefix);
    ASSERT_TRUE(WaitHttp(port)) << restarted.Stderr();
    httplib::Client client("127.0.0.1", port);
    KeepHttpAnswers(client);
    ASSERT_TRUE(WaitRunning(client)) << restarted.Stderr();
    if (c.between == Between::FileAtRestart) {
      EXPECT_EQ(StatusLine(watch).substr(0, 2), "6,");
    }
    EXPECT_EQ(TapeCount(prefix, c.command.fileOnTape), 1u);

    auto state = client.Get("/v1/requests/chave-1");
    ASSERT_TRUE(state);
    const std::string phase = json::parse(state->body).value("state", "");
    EXPECT_NE(phase, "done") << state->body;  // its own call never printed anything
    // A retry runs it once (the key was released as never run) or finds its
    // outcome unknown (for a person); never an answer settled from the printer.
    HttpReply retry = PostRequest(client, c.command.keyed, "chave-1");
    EXPECT_TRUE(retry.code == 200 || retry.code == 424) << retry.text;
    EXPECT_FALSE(retry.body.contains("settled")) << retry.text;
    EXPECT_EQ(restarted.Stop(), 0);
    const size_t ranAgain = retry.code == 200 ? 1 : 0;
    const size_t byTheFile = std::string(c.command.keyedOnTape) == c.command.fileOnTape ? 1 : 0;
    EXPECT_EQ(TapeCount(prefix, c.command.keyedOnTape), byTheFile + ranAgain);
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Command& command : kCommands)
    for (Between between : {Between::FileAtRestart, Between::HttpOff}) cases.push_back({command, between});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, SettlementAfterAnotherCall, ::testing::ValuesIn(AllCases()), [](const auto& info) {
  return std::string(info.param.command.name) +
         (info.param.between == Between::FileAtRestart ? "_FileAtRestart" : "_HttpOffAWhile");
});

}  // namespace
}  // namespace kelunord::testing
