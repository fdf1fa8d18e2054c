// kelunord-send against the real headless program: a command that answers
// nothing prints its status line alone, through the files and over HTTP
// alike; and a monitor killed with the request taken ends the client's wait
// at once, with the advice for an outcome that is unknown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "http_test_client.h"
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

// kelunord-send started on the prefix, its output kept in files of its own.
class SendProcess {
 public:
  SendProcess(const std::vector<std::string>& args, const fs::path& prefix) {
    const std::string exe = BuiltProgram("kelunord-send").string();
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
    const std::string out = (io_.path() / "out").string(), err = (io_.path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, a.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Waits for its end.
  SendRun Wait() {
    int st = 0;
    if (pid_ < 0 || waitpid(pid_, &st, 0) != pid_) return {};
    pid_ = -1;
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, ReadFile(io_.path() / "out"), ReadFile(io_.path() / "err")};
  }
  ~SendProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  TempDir io_;
  pid_t pid_ = -1;
};

TEST(SendReplyE2E, ACommandThatAnswersNothingPrintsItsStatusLineAlone) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  ASSERT_TRUE(WaitHttp(port));
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  const struct {
    std::vector<std::string> args;
    const char* out;
  } rows[] = {
      {{"106"}, "6,0,0\n0100\n"},  // VersaoFirmware: one value
      {{"--url", url, "106"}, "6,0,0\n0100\n"},
      {{"--url", url, "45"}, "6,0,0\n"},
      {{"45"}, "6,0,0\n"},  // LeituraX
  };
  for (const auto& row : rows) {
    std::string trace;
    for (const std::string& a : row.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const SendRun run = SendProcess(row.args, prefix.root()).Wait();
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, row.out);
  }
  // What the last one left: the return file of a command that answers nothing.
  EXPECT_EQ(ReadFile(prefix.driveC() / "Retorno.txt"), "\r\n");
  EXPECT_EQ(monitor.Stop(), 0);
}

// The monitor is killed while the printer is at the request's call: its lock
// on the watch directory goes with it, and the client, with a time-out far
// longer than the test, stops waiting for a reply that cannot come.
TEST(SendReplyE2E, AMonitorKilledWithTheRequestEndsTheWaitWithTheAdvice) {
  TestPrefix prefix;
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  PrinterHold hold(prefix, "Kelunord_FI_LeituraX", 1, At::Before);
  SendProcess send({"--timeout", "60000", "45"}, prefix.root());
  ASSERT_TRUE(hold.WaitHeld());
  kill(monitor.pid(), SIGKILL);
  monitor.Wait();
  const SendRun run = send.Wait();
  EXPECT_EQ(run.exit, 4) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("the monitor stopped serving"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("outcome unknown"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the request may have run. Do not send it again before you look at the printer"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace kelunord::testing
