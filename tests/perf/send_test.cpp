// kelunord-send as a client sees it: what it puts into the watch directory,
// what it prints, and how it exits; against a stand-in that answers by hand,
// and against the real headless monitor with and without the wake.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "monitor_process.h"
#include "platform/case_insensitive.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct SendRun {
  int exit = -1;
  std::string out, err;
};

// Runs kelunord-send to its end with the prefix's environment.
SendRun RunSend(const std::vector<std::string>& args, const fs::path& prefix) {
  TempDir io;
  const std::string exe = BuiltProgram("kelunord-send").string();
  std::vector<std::string> argv{exe};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    setenv("KELUNORD_PREFIX", prefix.c_str(), 1);
    if (!freopen((io.path() / "out").c_str(), "w", stdout) || !freopen((io.path() / "err").c_str(), "w", stderr))
      _exit(127);
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    execv(exe.c_str(), a.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, ReadFile(io.path() / "out"), ReadFile(io.path() / "err")};
}

// Stands in for the monitor: waits for the command file, notes how it
// appeared and what it held at that moment, takes it and answers.
class HandServer {
 public:
  HandServer(const fs::path& dir, std::string commandFile, std::string status, std::string returnName,
             std::string returnText)
      : dir_(dir) {
    fd_ = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE);
    thread_ = std::thread([=, this] { Serve(commandFile, status, returnName, returnText); });
  }
  ~HandServer() {
    thread_.join();
    close(fd_);
  }
  uint32_t firstEvent = 0;  // the first inotify event that named the command file
  std::string content;      // what the command file held when it appeared

 private:
  void Serve(const std::string& name, const std::string& status, const std::string& returnName,
             const std::string& returnText) {
    alignas(inotify_event) char buf[4096];
    while (firstEvent == 0) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return;  // nothing came: the test fails on its own checks
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (firstEvent == 0 && e->len && name == e->name) firstEvent = e->mask;
      }
    }
    content = ReadFile(dir_ / name);
    fs::remove(dir_ / name);
    if (!returnName.empty()) WriteFile(dir_ / returnName, returnText);
    WriteFile(dir_ / "reply.tmp", status);
    fs::rename(dir_ / "reply.tmp", dir_ / "Status.txt");
  }
  fs::path dir_;
  int fd_ = -1;
  std::thread thread_;
};

TEST(SendTool, WritesTheRequestWholeAndExitsByTheReply) {
  const struct {
    std::vector<std::string> args;
    const char* file;     // the command file it must write
    const char* request;  // its bytes
    const char* status;   // the answer
    const char* returnName;
    const char* returnText;
    int exit;
    const char* out;
  } cases[] = {
      {{"45"}, "Zarovi32.cmd", "45|", "6,0,0\r\n", "", "", 0, "6,0,0\n"},
      {{"3", "CLIENTE", "", "x y"}, "Zarovi32.cmd", "3|CLIENTE||x y|", "6,0,0\r\n", "Retorno.txt", "1,2\r\n3\r\n",
       0, "6,0,0\n1,2\n3\n"},
      {{"45"}, "Zarovi32.cmd", "45|", "0,0,0\r\n", "", "", 1, "0,0,0\n"},
      {{"45"}, "Zarovi32.cmd", "45|", "21,0,0\r\n", "", "", 1, "21,0,0\n"},
      {{"--legacy", "22"}, "Rerivu.cmd", "0022|", "006000000\r\n", "retorno.txt", "abc", 0, "006000000\nabc\n"},
      {{"--legacy", "22"}, "Rerivu.cmd", "0022|", "006016000\r\n", "", "", 1, "006016000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.status);
    TestPrefix prefix;
    const fs::path dir = prefix.driveC();
    // Old replies that must not be taken for the answer.
    WriteFile(dir / "Status.txt", "stale\r\n");
    WriteFile(dir / "RETORNO.TXT", "stale\r\n");
    std::vector<std::string> args{"--dir", dir.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SendRun run;
    {
      HandServer server(dir, c.file, c.status, c.returnName, c.returnText);
      run = RunSend(args, prefix.root());
      EXPECT_EQ(server.firstEvent & (IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE), IN_MOVED_TO)
          << "the command file must appear whole, by a rename";
      EXPECT_EQ(server.content, c.request);
    }
    EXPECT_EQ(run.exit, c.exit) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

TEST(SendTool, RefusesOrTimesOutWithoutLeavingARequestBehind) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* waiting;  // another client's request already in place; "" for none
    int exit;
  } cases[] = {
      {"no monitor", {"--timeout", "200", "45"}, "", 2},
      {"another request waits", {"--timeout", "200", "45"}, "3|OUTRO|", 2},
      {"separator inside a field", {"3", "A|B"}, "", 3},
      {"no number", {"--legacy"}, "", 3},
      {"bad timeout", {"--timeout", "0", "45"}, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestPrefix prefix;
    const fs::path command = prefix.driveC() / "Zarovi32.cmd";
    if (*c.waiting) WriteFile(command, c.waiting);
    SendRun run = RunSend(c.args, prefix.root());  // no --dir: the Path setting, C:\ of the prefix
    EXPECT_EQ(run.exit, c.exit);
    EXPECT_FALSE(run.err.empty());
    if (*c.waiting)
      EXPECT_EQ(ReadFile(command), c.waiting);
    else
      EXPECT_FALSE(fs::exists(command));
    for (const auto& e : fs::directory_iterator(prefix.driveC()))  // Zarovi32.lock: the clients' turns
      EXPECT_TRUE(e.is_directory() || e.path() == command || e.path().filename() == "Zarovi32.lock") << e.path();
  }
}

TEST(SendTool, IsServedByTheMonitorWithAndWithoutTheWake) {
  const struct {
    std::vector<std::string> monitorArgs;
    const char* resultado;  // what every command returns in the virtual printer; "" its own
    std::vector<std::string> args;
    int exit;
    const char* line;
  } cases[] = {
      {{}, "", {"45"}, 0, "6,0,0"},
      {{"--no-watch"}, "", {"45"}, 0, "6,0,0"},
      {{}, "0", {"45"}, 1, "0,0,0"},
      {{}, "", {"--legacy", "22"}, 0, "006000000"},
      {{"--no-watch"}, "0", {"--legacy", "22"}, 1, "006016000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back() + (c.monitorArgs.empty() ? "" : " " + c.monitorArgs[0]));
    TestPrefix prefix;
    if (*c.resultado) prefix.SetIni("simulador", "Resultado", c.resultado);
    MonitorProcess monitor(prefix, c.monitorArgs);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    SendRun run = RunSend(c.args, prefix.root());
    EXPECT_EQ(run.exit, c.exit) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.line);
    EXPECT_EQ(monitor.Stop(), 0);
  }
}

}  // namespace
}  // namespace kelunord::testing
