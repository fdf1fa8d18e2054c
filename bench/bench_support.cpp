/*
 * Runs a monitor as a separate process on a throw-away directory, exchanges command and status
 * files with it, and reads its cost from /proc. Settings are collected in a Prefix first; natively
 * each one goes straight to a registry file, under Wine regedit imports them when a Monitor is
 * built, so they must be set before that. Monitor and WineProgram own their child and end it in
 * the destructor. The Prefix must outlive them, because its destructor deletes the directory that
 * holds their logs and the watched files. Client works on the watched directory alone and knows
 * nothing of the process.
 */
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
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/paths.h"

namespace kelunord::bench {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* HostName(Host host) {
  switch (host) {
    case Host::Headless: return "headless";
    case Host::QtWindow: return "Qt window";
    case Host::WineHeadless: return "Wine headless";
    case Host::WineWindow: return "Win32 window";
  }
  return "?";
}

bool UnderWine(Host host) { return host == Host::WineHeadless || host == Host::WineWindow; }

std::vector<Host> ParseHosts(const std::string& text) {
  std::vector<Host> hosts;
  size_t from = 0;
  // An empty piece is refused like an unknown name, so both empty text and a trailing comma throw.
  // For "headless,qt" (11 characters) the pieces start at 0 and 9; then from becomes 12 and the
  // loop ends.
  while (from <= text.size()) {
    const size_t comma = std::min(text.find(',', from), text.size());
    const std::string one = text.substr(from, comma - from);
    if (one == "headless") hosts.push_back(Host::Headless);
    else if (one == "qt") hosts.push_back(Host::QtWindow);
    else if (one == "wine-headless") hosts.push_back(Host::WineHeadless);
    else if (one == "wine-window") hosts.push_back(Host::WineWindow);
    else throw std::runtime_error("unknown host \"" + one + "\" (headless, qt, wine-headless, wine-window)");
    from = comma + 1;
  }
  return hosts;
}

namespace {

std::string WinePrefixDir() {
  const char* p = std::getenv("WINEPREFIX");
  if (!p || !*p) throw std::runtime_error("the Wine hosts need WINEPREFIX (bench/run.sh --wine makes one)");
  return p;
}

// Starts argv[0] (searched in PATH) with `env` added, its output into `log`.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const fs::path& log) {
  std::fflush(nullptr);  // or the child's freopen writes our pending output again
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("KELUNORD_DRIVER");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (!freopen(log.c_str(), "a", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(127);
    std::vector<char*> args;
    for (auto a : argv) args.push_back(strdup(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

std::vector<std::pair<std::string, std::string>> WineEnv() {
  return {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

std::string WineLoader() {
  const char* w = std::getenv("KELUNORD_WINE");
  return w && *w ? w : "wine64";
}

const char* WindowsBin() {
  const char* bin = std::getenv("KELUNORD_BENCH_WINDOWS_BIN");
  if (!bin || !*bin) throw std::runtime_error("the Wine hosts need KELUNORD_BENCH_WINDOWS_BIN (the Windows build's bin)");
  return bin;
}

}  // namespace

Prefix::Prefix(Host host) : wine_(UnderWine(host)) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path parent = wine_ ? fs::path(WinePrefixDir()) / "drive_c" : fs::path(tmp && *tmp ? tmp : "/tmp");
  std::string tmpl = (parent / "kelunord-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
  root_ = tmpl;
  if (wine_) {
    watch_ = root_ / "watch";
    fs::create_directories(watch_);
  } else {
    watch_ = root_ / "drive_c";
    fs::create_directories(watch_ / "windows" / "system32");
  }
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
  // Natively the file is rewritten whole after each change, since ApplySettings does nothing
  // there; under Wine the values wait for that call.
  if (!wine_) WriteSettings(root_ / "system.reg");
}

void Prefix::WriteSettings(const fs::path& file) const {
  // The Windows build keeps its settings in the registry's 32-bit view, which
  // the 64-bit regedit names so.
  const char* key = wine_ ? "[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Kelunord\\VuvAvirer]\r\n"
                          : "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n";
  std::ofstream reg(file, std::ios::binary | std::ios::trunc);
  reg << "Windows Registry Editor Version 5.00\r\n\r\n";
  // Under Wine the key outlives the run: the last one's settings go first.
  if (wine_) reg << "[-" << (key + 1) << "\r\n";
  reg << key;
  if (wine_) {
    std::string path;
    for (char c : windowsWatchDir()) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
    reg << "\"Path\"=\"" << path << "\"\r\n";
  }
  for (const auto& [n, v] : settings_) {
    char dword[16];
    // Eight hex digits, zero-padded: 9100 becomes 0000238c. With the closing null that is 9 of the
    // 16 bytes.
    std::snprintf(dword, sizeof dword, "%08x", v);
    reg << "\"" << n << "\"=dword:" << dword << "\r\n";
  }
}

std::string Prefix::windowsRoot() const { return "C:\\" + root_.filename().string(); }

std::string Prefix::windowsWatchDir() const { return windowsRoot() + "\\watch"; }

void Prefix::ApplySettings() const {
  if (!wine_) return;
  WriteSettings(root_ / "settings.reg");
  const std::string file = windowsRoot() + "\\settings.reg";
  const pid_t pid = Spawn({WineLoader(), "regedit", "/S", file}, WineEnv(), root_ / "regedit.out");
  int st = 0;
  // regedit is awaited so that the values are in the registry before the monitor starts; a
  // non-zero exit or death by a signal throws.
  waitpid(pid, &st, 0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) throw std::runtime_error("regedit did not take " + file);
}

namespace {
fs::path& MonitorProgram() {
  static fs::path program = platform::ExecutableDir() / "kelunord-monitor";
  return program;
}
}  // namespace

void SetMonitorProgram(const fs::path& program) { MonitorProgram() = fs::absolute(program); }

Monitor::Monitor(const Prefix& prefix, const std::vector<std::string>& extraArgs, Host host) {
  // The kind of prefix decides where the settings are written, so a mismatch would start a monitor
  // that does not see them.
  if (UnderWine(host) != prefix.wine()) throw std::runtime_error("a Wine host needs a Wine prefix, and no other");
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> env;
  if (UnderWine(host)) {
    prefix.ApplySettings();
    argv = {WineLoader(), (fs::path(WindowsBin()) / (host == Host::WineHeadless ? "kelunord-monitor.com" : "kelunord-monitor.exe")).string()};
    env = WineEnv();
  } else {
    argv = {MonitorProgram().string()};
    env = {{"KELUNORD_PREFIX", prefix.root().string()}, {"XDG_CONFIG_HOME", (prefix.root() / "config").string()}};
    if (host == Host::QtWindow) {
      env.emplace_back("DISPLAY", ":kelunord-bench");  // says "a display is here"; offscreen needs none
      env.emplace_back("QT_QPA_PLATFORM", "offscreen");
    }
  }
  if (host == Host::Headless || host == Host::WineHeadless) argv.push_back("--headless");
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  const fs::path log = prefix.root() / "monitor.out";
  // Spawn appends to the log, so it is emptied here; otherwise the output of an earlier monitor on
  // the same prefix would stay in it.
  std::ofstream(log, std::ios::trunc).flush();
  pid_ = Spawn(argv, env, log);
}

namespace {
void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int st = 0;
  // A program under Wine may not end on SIGTERM: killed after 5 s.
  for (int i = 0; i < 500; ++i) {
    // WNOHANG returns at once while the child still runs; when the call returns the pid, the child
    // has also been reaped. 500 rounds of 10 ms make the 5 s.
    if (waitpid(pid, &st, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &st, 0);
}

}  // namespace

Monitor::~Monitor() { End(pid_); }

WineProgram::WineProgram(const Prefix& prefix, const std::string& exe, const std::vector<std::string>& args) {
  std::vector<std::string> argv{WineLoader(), (fs::path(WindowsBin()) / exe).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = Spawn(argv, WineEnv(), prefix.root() / (exe + ".out"));
}

WineProgram::~WineProgram() { End(pid_); }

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

// Adds up the first schedstat number of the threads alive at this moment; a thread that has ended
// no longer counts, and one whose file cannot be read adds nothing.
std::chrono::nanoseconds ProcessCpuTime(pid_t pid) {
  // schedstat: nanoseconds on a CPU, per thread; stat's clock ticks are too
  // coarse for an idle process.
  long long ns = 0;
  for (const std::string& task : Tasks(pid)) {
    std::ifstream in(task + "/schedstat");
    long long one = 0;
    if (in >> one) ns += one;
  }
  return std::chrono::nanoseconds(ns);
}

pid_t WineServerPid() {
  const std::string mine = "WINEPREFIX=" + WinePrefixDir();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::string comm;
    std::getline(std::ifstream(e.path() / "comm"), comm);
    // Entries of /proc without a comm file leave comm empty and drop out here; the prefix match
    // also takes longer names such as wineserver64.
    if (comm.rfind("wineserver", 0) != 0) continue;
    std::ifstream environ(e.path() / "environ", std::ios::binary);
    for (std::string var; std::getline(environ, var, '\0');)
      if (var == mine) return static_cast<pid_t>(std::stol(e.path().filename().string()));
  }
  return -1;
}

long Monitor::VoluntarySwitches() const {
  long switches = 0;
  for (const std::string& task : Tasks(pid_)) {
    std::ifstream in(task + "/status");
    // The label is 24 characters long; matching it at the line's start leaves out
    // nonvoluntary_ctxt_switches, and stol skips the tab before the number.
    for (std::string line; std::getline(in, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches += std::stol(line.substr(24));
  }
  return switches;
}

// Takes the number after the field's colon and ignores the unit behind it; the colon keeps a name
// from matching a longer one that starts the same. A missing field or a process that has gone
// gives -1.
long Monitor::StatusKb(const std::string& field) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

Client::Client(const fs::path& dir) : dir_(dir) {
  // Non-blocking, so that the loops that empty the queue end once nothing is left instead of
  // waiting for another event.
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
  // The old status and the queued events go before the new command is written; a leftover file
  // would count as the answer at once.
  unlink(status.c_str());
  while (read(fd_, buf, sizeof buf) > 0) {
  }
  const auto start = Clock::now();
  // The text is written under another name and then renamed, so a reader of the command file finds
  // it whole. This writing is part of the measured time.
  int f = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (f < 0 || write(f, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || close(f) != 0 ||
      rename(tmp.c_str(), command.c_str()) != 0)
    throw std::runtime_error("cannot write the request");
  const auto deadline = start + timeout;
  for (;;) {
    // Checked before every poll: a status that came earlier is seen here, a later one leaves an
    // event that wakes the poll. Events of the client's own files only cause another look.
    if (access(status.c_str(), F_OK) == 0) return Clock::now() - start;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return std::chrono::nanoseconds(-1);
    pollfd p{fd_, POLLIN, 0};
    // left is cut to whole milliseconds; the added one keeps the last fraction from becoming a
    // poll of 0 that spins.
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

// Nearest rank on times sorted in ascending order: with 10 samples, p = 95 gives ceil(9.5) = 10
// and so index 9, and p = 50 gives index 4. p = 0 takes the first, p above 100 the last, and no
// samples give 0.
double PercentileMs(const std::vector<std::chrono::nanoseconds>& sorted, double p) {
  if (sorted.empty()) return 0;
  double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
  size_t i = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  if (i >= sorted.size()) i = sorted.size() - 1;
  return std::chrono::duration<double, std::milli>(sorted[i]).count();
}

}  // namespace kelunord::bench
