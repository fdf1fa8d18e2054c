// Several kelunord-send processes on one watch directory: each prints its own
// reply with the right exit status, and the printer is called once per
// request that ran; with a slow printer and short time-outs a client that
// cannot tell whether its request ran says so (exit 4) and never takes a
// reply or a request that is not its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "monitor_process.h"

extern char** environ;

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;

struct SendRun {
  int exit = -1;
  std::string out, err;
};

// Runs kelunord-send to its end. posix_spawn: the test forks from several
// threads at once, where only exec-safe steps may follow a fork.
SendRun RunSend(const std::vector<std::string>& args, const fs::path& prefix) {
  TempDir io;
  const std::string exe = BuiltProgram("kelunord-send").string();
  const std::string out = (io.path() / "out").string(), err = (io.path() / "err").string();
  std::vector<std::string> argv{exe};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  std::vector<std::string> env{"KELUNORD_PREFIX=" + prefix.string()};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("KELUNORD_PREFIX=", 0) != 0) env.push_back(*e);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, a.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int st = 0;
  waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, ReadFile(out), ReadFile(err)};
}

// One client's request: a printer function of its own, so the journal counts
// its calls, and an answer of its own, so a reply taken from another shows.
struct Client {
  std::vector<std::string> args;
  const char* function;  // journal line prefix
  int exit;
  const char* out;
};
const Client kClients[] = {
    {{"61"}, "Kelunord_FI_NumeroSerie(", 0, "6,0,0\nKL0000000000000001\n"},
    {{"106"}, "Kelunord_FI_VersaoFirmware(", 0, "6,0,0\n0100\n"},
    {{"--legacy", "6"}, "Kelunord_FI_LeituraX(", 0, "006000000\n"},
    {{"40", "D", "$", "1,00"}, "Kelunord_FI_IniciaFechamentoCupom(", 1, "21,1,0\n\n"},  // no receipt open; an empty answer line
};

size_t Calls(const TestPrefix& prefix, const char* function) {
  const auto lines = prefix.JournalLines();
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [&](const std::string& l) { return l.rfind(function, 0) == 0; }));
}

TEST(SendConcurrency, EachClientGetsItsOwnReplyAndOneCallPerRequest) {
  const struct {
    int clients;
    int delayMs;    // the printer's Demora
    int timeoutMs;  // each client's --timeout
  } cases[] = {
      {1, 0, 10000}, {2, 0, 10000}, {4, 0, 10000},  // fast printer
      {1, 150, 600}, {2, 150, 600}, {4, 150, 600},  // slow printer, short time-outs
  };
  constexpr int kRounds = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.clients) + " clients, delay " + std::to_string(c.delayMs) + " ms");
    TestPrefix prefix;
    if (c.delayMs) prefix.SetIni("simulador", "Demora", std::to_string(c.delayMs));
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    const size_t callsBefore = Calls(prefix, kClients[2].function);  // none of the others runs at start

    std::vector<std::vector<SendRun>> runs(static_cast<size_t>(c.clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < c.clients; ++i)
      threads.emplace_back([&, i] {
        std::vector<std::string> args{"--timeout", std::to_string(c.timeoutMs)};
        args.insert(args.end(), kClients[i].args.begin(), kClients[i].args.end());
        for (int r = 0; r < kRounds; ++r) runs[static_cast<size_t>(i)].push_back(RunSend(args, prefix.root()));
      });
    for (auto& t : threads) t.join();
    // A request whose outcome was unknown may still be running: let it end.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs * 2 + 100));
    EXPECT_EQ(monitor.Stop(), 0);

    int served = 0;
    for (int i = 0; i < c.clients; ++i) {
      const Client& client = kClients[i];
      size_t answered = 0, unknown = 0;
      for (const SendRun& run : runs[static_cast<size_t>(i)]) {
        SCOPED_TRACE(client.args.back() + ": " + run.err);
        if (run.exit == client.exit) {
          EXPECT_EQ(run.out, client.out);
          ++answered;
        } else if (run.exit == 4) {
          EXPECT_NE(run.err.find("outcome unknown"), std::string::npos);
          ++unknown;
        } else {
          EXPECT_EQ(run.exit, 2) << "only a client slower than its time-out may lack a reply";
          EXPECT_TRUE(c.delayMs > 0);
          EXPECT_EQ(run.out, "");
        }
      }
      if (c.delayMs == 0 || c.clients == 1) {
        EXPECT_EQ(answered, size_t{kRounds}) << client.args.back();
      }
      size_t calls = Calls(prefix, client.function) - (i == 2 ? callsBefore : 0);
      EXPECT_GE(calls, answered) << client.function;
      EXPECT_LE(calls, answered + unknown) << client.function;
      served += static_cast<int>(answered);
    }
    EXPECT_GT(served, 0);
    for (const auto& e : fs::directory_iterator(prefix.driveC())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name != "Zarovi32.cmd" && name != "Rerivu.cmd" && name.rfind(".kelunord", 0) != 0) << name;
    }
  }
}

// The monitor took the request but the printer answers after the client's
// time-out: the request ran, so the client must not claim it was taken back.
TEST(SendConcurrency, RequestTakenButNotAnsweredInTimeIsReportedAsUnknown) {
  TestPrefix prefix;
  prefix.SetIni("simulador", "Demora", "800");
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  SendRun run = RunSend({"--timeout", "300", "61"}, prefix.root());
  EXPECT_EQ(run.exit, 4) << run.err;
  EXPECT_NE(run.err.find("outcome unknown"), std::string::npos) << run.err;
  // The next client is answered with its own reply, not the late one.
  SendRun next = RunSend({"--timeout", "5000", "106"}, prefix.root());
  EXPECT_EQ(next.exit, 0) << next.err;
  EXPECT_EQ(next.out, "6,0,0\n0100\n");
  EXPECT_EQ(monitor.Stop(), 0);
  EXPECT_EQ(Calls(prefix, "Kelunord_FI_NumeroSerie("), 1u);
}

}  // namespace
}  // namespace kelunord::testing
