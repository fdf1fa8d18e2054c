/*
 * Runs the built monitor as a child process on a temporary prefix, so that tests can wait for it,
 * stop it and read its output. The constructor forks and executes it, WaitReady watches the
 * journal, and Stop or Wait collects the exit status. After the child is collected, reaped_ keeps
 * the old pid from being signalled or waited for again, and status_ answers instead. The process
 * keeps only a reference to its TestPrefix, which must outlive it.
 */
#include "monitor_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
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
  pid_ = fork();
  // The environment changes stay in the child. It leaves with _exit so that the test program's
  // exit handlers and copied output buffers do not run a second time.
  if (pid_ == 0) {
    setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (prefix.root() / "config").c_str(), 1);
    unsetenv("KELUNORD_DRIVER");
    // Applied last, so a test can override the variables above. putenv keeps the pointer, and
    // extraEnv stays alive until execv replaces the process.
    for (const auto& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
    if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(127);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(exe.c_str(), args.data());
    _exit(127);
  }
}

MonitorProcess::~MonitorProcess() {
  if (pid_ > 0 && !reaped_) Stop();
}

bool MonitorProcess::WaitReady(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    // The journal is read before the exit check, so a monitor that opened its port and ended soon
    // after still counts as ready.
    for (const auto& l : prefix_.JournalLines())
      if (l == "Kelunord_FI_AbrePortaSerial()") return true;
    int st = 0;
    // waitpid hands out an exit status once, so it is stored here for a later Stop or Wait.
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      reaped_ = true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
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
