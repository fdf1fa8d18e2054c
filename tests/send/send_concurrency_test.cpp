// Several kelunord-send processes on one watch directory: each prints its own
// reply with the right exit status, and the printer is called once per
// request that ran; with a request held at the printer past its client's
// time-out, a client that cannot tell whether its request ran says so
// (exit 4) and none takes a reply or a request that is not its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "monitor_process.h"
#include "virtual_printer_control.h"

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
    {{"40", "D", "$", "1,00"}, "Kelunord_FI_IniciaFechamentoCupom(", 1, "21,1,0\n"},  // no receipt open: the status line alone
};

size_t Calls(const TestPrefix& prefix, const char* function) {
  const auto lines = prefix.JournalLines();
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [&](const std::string& l) { return l.rfind(function, 0) == 0; }));
}

bool WaitUntil(const std::function<bool()>& condition) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < end;)
    if (condition()) return true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return condition();
}

// A client's time-out with its request held at the printer: long enough for
// the monitor to take the request on a loaded machine, and outlasted by the
// hold, which ends only once the client has given up.
constexpr int kHeldTimeoutMs = 3000;

// The monitor serves one request at a time: once a later one is answered,
// every request taken before it has ended.
void WaitUntilServed(const TestPrefix& prefix) {
  const SendRun fence = RunSend({"--timeout", "30000", "54"}, prefix.root());  // NumeroCaixa: no client's own
  EXPECT_EQ(fence.exit, 0) << fence.err;
}

TEST(SendConcurrency, EachClientGetsItsOwnReplyAndOneCallPerRequest) {
  const struct {
    int clients;
    bool held;  // the first client's first request held at the printer until that client gives up
  } cases[] = {
      {1, false}, {2, false}, {4, false},  // the printer answers at once
      {1, true},  {2, true},  {4, true},   // time-outs: while held, and the late reply while another waits
  };
  constexpr int kRounds = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.clients) + " clients" + (c.held ? ", the first request held" : ""));
    TestPrefix prefix;
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    const size_t callsBefore = Calls(prefix, kClients[2].function);  // none of the others runs at start
    std::optional<PrinterHold> hold;
    if (c.held) hold.emplace(prefix, kClients[0].function, 1, At::Before);
    const int timeoutMs = c.held ? kHeldTimeoutMs : 10000;

    std::vector<std::vector<SendRun>> runs(static_cast<size_t>(c.clients));
    std::atomic<int> firstStarted{0}, firstEnded{0}, clientsDone{0};  // the first client's runs; whole clients
    std::vector<std::thread> threads;
    for (int i = 0; i < c.clients; ++i)
      threads.emplace_back([&, i] {
        std::vector<std::string> args{"--timeout", std::to_string(timeoutMs)};
        args.insert(args.end(), kClients[i].args.begin(), kClients[i].args.end());
        for (int r = 0; r < kRounds; ++r) {
          if (i == 0) ++firstStarted;
          runs[static_cast<size_t>(i)].push_back(RunSend(args, prefix.root()));
          if (i == 0) ++firstEnded;
        }
        ++clientsDone;
      });
    bool heldUntilGivenUp = true;
    if (hold) {
      // The held run is the first client's run under way: it ends by its time-out.
      heldUntilGivenUp = hold->WaitHeld() && WaitUntil([&, run = firstStarted.load()] { return firstEnded >= run; }) &&
                         // the next request published, so that the late reply comes while it waits
                         WaitUntil([&] {
                           return fs::exists(prefix.driveC() / "Zarovi32.cmd") ||
                                  fs::exists(prefix.driveC() / "Rerivu.cmd") || clientsDone == c.clients;
                         });
      hold->Release();
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(heldUntilGivenUp);
    WaitUntilServed(prefix);  // a request whose outcome was unknown may still be running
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
          EXPECT_EQ(run.exit, 2) << "only a client kept past its time-out may lack a reply";
          EXPECT_TRUE(c.held);
          EXPECT_EQ(run.out, "");
        }
      }
      if (!c.held) {
        EXPECT_EQ(answered, size_t{kRounds}) << client.args.back();
      } else if (c.clients == 1) {
        // Alone, it lacks only the reply of the held request.
        EXPECT_EQ(answered, size_t{kRounds - 1}) << client.args.back();
        EXPECT_EQ(unknown, 1u) << client.args.back();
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
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  PrinterHold serial(prefix, "Kelunord_FI_NumeroSerie", 1, At::Before);
  SendRun run = RunSend({"--timeout", std::to_string(kHeldTimeoutMs), "61"}, prefix.root());
  EXPECT_TRUE(serial.WaitHeld()) << "the monitor took it";
  EXPECT_EQ(run.exit, 4) << run.err;
  EXPECT_NE(run.err.find("outcome unknown"), std::string::npos) << run.err;
  // The next client is answered with its own reply, not the late one that
  // comes while it waits.
  SendRun next;
  std::thread waiting([&] { next = RunSend({"--timeout", "30000", "106"}, prefix.root()); });
  const bool published = WaitForFile(prefix.driveC() / "Zarovi32.cmd", std::chrono::seconds(30));
  serial.Release();
  waiting.join();
  EXPECT_TRUE(published);
  EXPECT_EQ(next.exit, 0) << next.err;
  EXPECT_EQ(next.out, "6,0,0\n0100\n");
  EXPECT_EQ(monitor.Stop(), 0);
  EXPECT_EQ(Calls(prefix, "Kelunord_FI_NumeroSerie("), 1u);
}

}  // namespace
}  // namespace kelunord::testing
