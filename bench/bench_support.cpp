#include "bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/paths.h"

namespace kelunord::bench {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Prefix::Prefix() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = (fs::path(tmp && *tmp ? tmp : "/tmp") / "kelunord-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
  root_ = tmpl;
  fs::create_directories(watchDir() / "windows" / "system32");
}

Prefix::~Prefix() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void Prefix::AddOtherFiles(int count) const {
  for (int i = 0; i < count; ++i) {
    std::ofstream(watchDir() / ("venda" + std::to_string(i) + ".dat")) << "x";
  }
}

void Prefix::SetSetting(const std::string& name, uint32_t value) {
  settings_[name] = value;
  std::ofstream reg(root_ / "system.reg", std::ios::binary | std::ios::trunc);
  reg << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n";
  for (const auto& [n, v] : settings_) {
    char dword[16];
    std::snprintf(dword, sizeof dword, "%08x", v);
    reg << "\"" << n << "\"=dword:" << dword << "\r\n";
  }
}

const char* HostName(Host host) { return host == Host::Headless ? "headless" : "Qt window"; }

std::vector<Host> ParseHosts(const std::string& text) {
  std::vector<Host> hosts;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t comma = std::min(text.find(',', from), text.size());
    const std::string one = text.substr(from, comma - from);
    if (one == "headless") hosts.push_back(Host::Headless);
    else if (one == "qt") hosts.push_back(Host::QtWindow);
    else throw std::runtime_error("unknown host \"" + one + "\" (headless, qt)");
    from = comma + 1;
  }
  return hosts;
}

namespace {
fs::path& MonitorProgram() {
  static fs::path program = platform::ExecutableDir() / "kelunord-monitor";
  return program;
}
}  // namespace

void SetMonitorProgram(const fs::path& program) { MonitorProgram() = fs::absolute(program); }

Monitor::Monitor(const Prefix& prefix, const std::vector<std::string>& extraArgs, Host host) {
  const std::string exe = MonitorProgram().string();
  std::vector<std::string> argv{exe};
  if (host == Host::Headless) argv.push_back("--headless");
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  const std::string log = (prefix.root() / "monitor.out").string();
  std::fflush(nullptr);  // or the child's freopen writes our pending output again
  pid_ = fork();
  if (pid_ == 0) {
    setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (prefix.root() / "config").c_str(), 1);
    unsetenv("KELUNORD_DRIVER");
    if (host == Host::QtWindow) {
      setenv("DISPLAY", ":kelunord-bench", 1);  // says "a display is here"; offscreen needs none
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(127);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(exe.c_str(), args.data());
    _exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("cannot start kelunord-monitor");
}

Monitor::~Monitor() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int st = 0;
  waitpid(pid_, &st, 0);
}

namespace {
// The thread ids of the process.
std::vector<std::string> Tasks(pid_t pid) {
  std::vector<std::string> tasks;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
    tasks.push_back(e.path().string());
  return tasks;
}
}  // namespace

std::chrono::nanoseconds Monitor::CpuTime() const {
  // schedstat: nanoseconds on a CPU, per thread; stat's clock ticks are too
  // coarse for an idle process.
  long long ns = 0;
  for (const std::string& task : Tasks(pid_)) {
    std::ifstream in(task + "/schedstat");
    long long one = 0;
    if (in >> one) ns += one;
  }
  return std::chrono::nanoseconds(ns);
}

long Monitor::VoluntarySwitches() const {
  long switches = 0;
  for (const std::string& task : Tasks(pid_)) {
    std::ifstream in(task + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches += std::stol(line.substr(24));
  }
  return switches;
}

long Monitor::StatusKb(const std::string& field) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

Client::Client(const fs::path& dir) : dir_(dir) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE) < 0)
    throw std::runtime_error("cannot watch " + dir.string());
}

Client::~Client() { close(fd_); }

std::chrono::nanoseconds Client::Request(const std::string& text, std::chrono::milliseconds timeout) {
  const std::string status = (dir_ / "Status.txt").string();
  const std::string tmp = (dir_ / "client.tmp").string();
  const std::string command = (dir_ / "Zarovi32.cmd").string();
  char buf[8192];
  unlink(status.c_str());
  while (read(fd_, buf, sizeof buf) > 0) {
  }
  const auto start = Clock::now();
  int f = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (f < 0 || write(f, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || close(f) != 0 ||
      rename(tmp.c_str(), command.c_str()) != 0)
    throw std::runtime_error("cannot write the request");
  const auto deadline = start + timeout;
  for (;;) {
    if (access(status.c_str(), F_OK) == 0) return Clock::now() - start;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return std::chrono::nanoseconds(-1);
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left) + 1) > 0)
      while (read(fd_, buf, sizeof buf) > 0) {
      }
  }
}

std::string MachineText(const fs::path& dir) {
  std::string cpu = "unknown processor";
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) {
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  utsname u{};
  uname(&u);
  struct statfs sf {};
  statfs(dir.c_str(), &sf);
  std::string fsName;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case 0xEF53: fsName = "ext4"; break;
    case 0x01021994: fsName = "tmpfs"; break;
    case 0x58465342: fsName = "xfs"; break;
    case 0x9123683E: fsName = "btrfs"; break;
    case 0x794C7630: fsName = "overlayfs"; break;
    default: {
      char hex[32];
      snprintf(hex, sizeof hex, "fs 0x%lx", static_cast<unsigned long>(sf.f_type));
      fsName = hex;
    }
  }
  double load[1] = {0};
  getloadavg(load, 1);
  char loadText[64];
  snprintf(loadText, sizeof loadText, "load average %.2f at start", load[0]);
  return cpu + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, Linux " + u.release +
         ", watch directory on " + fsName + ", " + loadText;
}

double PercentileMs(const std::vector<std::chrono::nanoseconds>& sorted, double p) {
  if (sorted.empty()) return 0;
  double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
  size_t i = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  if (i >= sorted.size()) i = sorted.size() - 1;
  return std::chrono::duration<double, std::milli>(sorted[i]).count();
}

}  // namespace kelunord::bench
