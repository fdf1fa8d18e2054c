/*
 * Starts the monitor or a Wine program as a child process and reads its costs from /proc. Monitor
 * builds the command line and environment for its host, spawns the child with output going to a
 * file in the prefix's root, and ends it in the destructor, so the Prefix has to outlive it. CPU
 * time and voluntary switches are summed over the threads that Tasks lists, whereas memory fields
 * come from the status file of the process.
 */
#include "bench_process.h"

#include <fstream>
#include <stdexcept>

#include "bench_spawn.h"
#include "platform/paths.h"

namespace kelunord::bench {
namespace fs = std::filesystem;

namespace {
// Returns a reference to one static path, set on first use, so SetMonitorProgram can replace it
// for monitors started later.
fs::path& MonitorProgram() {
  static fs::path program = platform::ExecutableDir() / "kelunord-monitor";
  return program;
}
}  // namespace

// Made absolute at once, so a later change of working directory doesn't alter which program is
// meant.
void SetMonitorProgram(const fs::path& program) { MonitorProgram() = fs::absolute(program); }

Monitor::Monitor(const Prefix& prefix, const std::vector<std::string>& extraArgs, Host host) {
  // Checked before anything starts: the prefix's layout and its way of storing settings were fixed
  // by its own host and must fit this one.
  if (UnderWine(host) != prefix.wine()) throw std::runtime_error("a Wine host needs a Wine prefix, and no other");
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> env;
  if (UnderWine(host)) {
    // The settings must be in Wine's registry before the program starts. A native prefix needs no
    // such step, as its file is already written.
    prefix.ApplySettings();
    argv = {WineLoader(), (fs::path(WindowsBin()) / (host == Host::WineHeadless ? "kelunord-monitor.com" : "kelunord-monitor.exe")).string()};
    env = WineEnv();
  } else {
    argv = {MonitorProgram().string()};
    // Both variables point into the prefix, so what the monitor stores through them is removed
    // with it.
    env = {{"KELUNORD_PREFIX", prefix.root().string()}, {"XDG_CONFIG_HOME", (prefix.root() / "config").string()}};
    if (host == Host::QtWindow) {
      env.emplace_back("DISPLAY", ":kelunord-bench");  // says "a display is here"; offscreen needs none
      env.emplace_back("QT_QPA_PLATFORM", "offscreen");
    }
  }
  if (host == Host::Headless || host == Host::WineHeadless) argv.push_back("--headless");
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  const fs::path log = prefix.root() / "monitor.out";
  // Creates the log, or empties the one left by an earlier monitor on the same prefix, before the
  // child starts.
  std::ofstream(log, std::ios::trunc).flush();
  pid_ = Spawn(argv, env, log);
}

Monitor::~Monitor() { End(pid_); }

// Doesn't apply the prefix's settings, unlike Monitor. The output file is named after the program,
// so running one program twice on a prefix uses the same file.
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
  // With the error_code a process that is already gone gives an empty list, and the sums built on
  // it come to 0.
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
    tasks.push_back(e.path().string());
  return tasks;
}
}  // namespace

std::chrono::nanoseconds ProcessCpuTime(pid_t pid) {
  // schedstat: nanoseconds on a CPU, per thread; stat's clock ticks are too
  // coarse for an idle process.
  long long ns = 0;
  for (const std::string& task : Tasks(pid)) {
    std::ifstream in(task + "/schedstat");
    long long one = 0;
    // A thread that ended after it was listed has no readable file; the extraction fails and it
    // adds nothing.
    if (in >> one) ns += one;
  }
  return std::chrono::nanoseconds(ns);
}

// Several Wine servers may run at once, one per prefix, so the name alone isn't enough: the
// server's environment must also hold exactly this WINEPREFIX.
pid_t WineServerPid() {
  const std::string mine = "WINEPREFIX=" + WinePrefixDir();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::string comm;
    std::getline(std::ifstream(e.path() / "comm"), comm);
    // Entries of /proc that aren't processes have no comm file, so comm stays empty and they are
    // skipped here, before the name is converted to a number.
    if (comm.rfind("wineserver", 0) != 0) continue;
    std::ifstream environ(e.path() / "environ", std::ios::binary);
    // Entries in environ end with a NUL byte, not a newline.
    for (std::string var; std::getline(environ, var, '\0');)
      if (var == mine) return static_cast<pid_t>(std::stol(e.path().filename().string()));
  }
  return -1;
}

// The match is anchored at the line's start, so nonvoluntary_ctxt_switches isn't counted; 24 is
// the length of the label with its colon.
long Monitor::VoluntarySwitches() const {
  long switches = 0;
  for (const std::string& task : Tasks(pid_)) {
    std::ifstream in(task + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches += std::stol(line.substr(24));
  }
  return switches;
}

// The colon is part of the match, so a field can't match a longer name. std::stol skips the blanks
// and stops at the unit: "VmRSS:   5120 kB" gives 5120.
long Monitor::StatusKb(const std::string& field) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

}  // namespace kelunord::bench
