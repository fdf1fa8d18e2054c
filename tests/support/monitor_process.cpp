#include "monitor_process.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <thread>

#include "platform/ini_file.h"

#ifndef KELUNORD_BIN_DIR
#error "KELUNORD_BIN_DIR must name the build's bin directory"
#endif

namespace kelunord::testing {
namespace fs = std::filesystem;

// The INI file lies in system32, so its directory is made before the first key is written.
TestPrefix::TestPrefix() {
  fs::create_directories(driveC() / "windows" / "system32");
  SetIni("simulador", "Journal", journalPath().string());
  SetIni("simulador", "Bobina", tapePath().string());
}

void TestPrefix::SetIni(const std::string& section, const std::string& key, const std::string& value) {
  platform::WriteProfileString(iniPath().string(), section, key, value);
}

std::vector<std::string> TestPrefix::JournalLines() const {
  std::vector<std::string> lines;
  std::ifstream in(journalPath());
  // A journal that does not exist yet gives an empty list, which lets WaitReady poll from the
  // start.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

fs::path BuiltProgram(const std::string& name) { return fs::path(KELUNORD_BIN_DIR) / name; }

MonitorProcess::MonitorProcess(const TestPrefix& prefix, std::vector<std::string> extraArgs,
                               std::vector<std::string> extraEnv)
    : prefix_(prefix) {
  std::string exe = BuiltProgram("kelunord-monitor").string();
  std::vector<std::string> argv{exe, "--headless"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  std::string outPath = (outDir_.path() / "stdout").string();
  std::string errPath = (outDir_.path() / "stderr").string();
  const std::string notifyPath = (outDir_.path() / "notify").string();
  notify_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (notify_ < 0 || notifyPath.size() >= sizeof addr.sun_path) throw std::runtime_error("notification socket");
  std::memcpy(addr.sun_path, notifyPath.c_str(), notifyPath.size() + 1);
  if (bind(notify_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("notification socket: " + notifyPath);
  pid_ = fork();
  if (pid_ == 0) {
    setenv("NOTIFY_SOCKET", notifyPath.c_str(), 1);
    setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (prefix.root() / "config").c_str(), 1);
    unsetenv("KELUNORD_DRIVER");
    for (const auto& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
    if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(127);
    // Nothing of the test's own (a port it holds, a viewer's connection) lives
    // on in the monitor.
    close_range(3, ~0U, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(exe.c_str(), args.data());
    _exit(127);
  }
}

MonitorProcess::~MonitorProcess() {
  if (pid_ > 0 && !reaped_) Stop();
  if (notify_ >= 0) close(notify_);
}

bool MonitorProcess::WaitReady(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!ready_ && std::chrono::steady_clock::now() < end) {
    char message[4096];
    for (ssize_t n; (n = recv(notify_, message, sizeof message, 0)) > 0;) {
      std::istringstream lines(std::string(message, static_cast<size_t>(n)));
      for (std::string line; std::getline(lines, line);) ready_ = ready_ || line == "READY=1";
    }
    if (ready_) break;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      reaped_ = true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ready_;
}

int MonitorProcess::Stop() {
  if (reaped_ || pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  return Wait();
}

int MonitorProcess::Wait(std::chrono::milliseconds timeout) {
  if (reaped_ || pid_ <= 0) return status_;
  auto end = std::chrono::steady_clock::now() + timeout;
  int st = 0;
  while (waitpid(pid_, &st, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > end) {
      // After the timeout the child is killed and collected, which leaves no zombie; -2 tells this
      // apart from the -1 of a death by signal.
      kill(pid_, SIGKILL);
      waitpid(pid_, &st, 0);
      status_ = -2;
      reaped_ = true;
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  reaped_ = true;
  return status_;
}

std::string MonitorProcess::Stdout() const { return ReadFile(outDir_.path() / "stdout"); }
std::string MonitorProcess::Stderr() const { return ReadFile(outDir_.path() / "stderr"); }

bool WaitForFile(const fs::path& p, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  // With an error_code a failing check does not throw; it counts as not there yet and the polling
  // goes on.
  std::error_code ec;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(p, ec)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool WaitForRemoval(const fs::path& p, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  std::error_code ec;
  while (std::chrono::steady_clock::now() < end) {
    if (!fs::exists(p, ec)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace kelunord::testing
