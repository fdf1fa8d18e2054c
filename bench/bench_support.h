#pragma once
// What the process benchmarks share: a throw-away prefix, the real monitor as
// a child process, its CPU time, and a client that waits on directory events.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelunord::bench {

// Which host of the bridge a benchmark starts: `--headless`, or the Qt
// window host on Qt's offscreen platform (no display needed; AutoStart set
// so that it serves from the start, as a tray program does); or the Windows
// build under Wine (wine64, in the Wine prefix $WINEPREFIX, which bench/run.sh
// --wine makes): `kelunord-monitor.com --headless`, or the Win32 window host
// `kelunord-monitor.exe` (tray mode, AutoStart set; needs $DISPLAY). The
// Windows programs are taken from $KELUNORD_BENCH_WINDOWS_BIN, the loader
// from $KELUNORD_WINE (default wine64).
enum class Host { Headless, QtWindow, WineHeadless, WineWindow };
const char* HostName(Host host);
bool UnderWine(Host host);
// "headless", "qt", "wine-headless", "wine-window", comma-separated, from the
// command line; throws on anything else.
std::vector<Host> ParseHosts(const std::string& text);

// A fresh prefix (the stand-in Windows machine) under $TMPDIR, removed at the
// end. Under Wine, a fresh watch directory in the Wine prefix's drive C:,
// named in the monitor's settings (which start afresh for every prefix).
class Prefix {
 public:
  explicit Prefix(Host host = Host::Headless);
  ~Prefix();
  Prefix(const Prefix&) = delete;
  Prefix& operator=(const Prefix&) = delete;
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& watchDir() const { return watch_; }
  bool wine() const { return wine_; }
  // Under Wine: the watch directory as the Windows programs name it (C:\...).
  std::string windowsWatchDir() const;
  // Fills the watch directory with `count` unrelated files.
  void AddOtherFiles(int count) const;
  // A DWORD setting in the prefix's registry (HttpPort, AutoStart).
  void SetSetting(const std::string& name, uint32_t value);
  // Under Wine, puts the settings into Wine's registry (the monitor does it
  // before it starts); elsewhere SetSetting has already written them.
  void ApplySettings() const;

 private:
  void WriteSettings(const std::filesystem::path& file) const;
  std::string windowsRoot() const;  // root() as the Windows programs name it

  bool wine_ = false;
  std::filesystem::path root_, watch_;
  std::map<std::string, uint32_t> settings_;
};

// The monitor program the benchmarks start: kelunord-monitor beside them,
// unless another build is named (to compare with it).
void SetMonitorProgram(const std::filesystem::path& program);

// CPU time a process has used so far (user and system, every thread).
std::chrono::nanoseconds ProcessCpuTime(pid_t pid);
// The Wine server of $WINEPREFIX (it runs every Wine program's waits,
// timers and messages), or -1 if none runs.
pid_t WineServerPid();

// kelunord-monitor on the prefix.
class Monitor {
 public:
  // A window host needs the prefix's AutoStart: set it before. A Wine host
  // needs a Wine prefix (Prefix(host)).
  Monitor(const Prefix& prefix, const std::vector<std::string>& extraArgs, Host host = Host::Headless);
  ~Monitor();  // SIGTERM and wait
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;
  pid_t pid() const { return pid_; }
  // CPU time the process has used so far (user and system, every thread).
  std::chrono::nanoseconds CpuTime() const { return ProcessCpuTime(pid_); }
  // Times its threads went to sleep of their own accord (waits and wake-ups).
  long VoluntarySwitches() const;
  // A field of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 if absent.
  long StatusKb(const std::string& field) const;

 private:
  pid_t pid_ = -1;
};

// A Windows program of the build under Wine ($KELUNORD_BENCH_WINDOWS_BIN),
// running until destroyed (bench_floor.exe, the floors).
class WineProgram {
 public:
  WineProgram(const Prefix& prefix, const std::string& exe, const std::vector<std::string>& args);
  ~WineProgram();
  WineProgram(const WineProgram&) = delete;
  WineProgram& operator=(const WineProgram&) = delete;

 private:
  pid_t pid_ = -1;
};

// A client of the watch directory: writes a request under a temporary name,
// renames it to Zarovi32.cmd and waits for Status.txt, woken by inotify.
class Client {
 public:
  explicit Client(const std::filesystem::path& dir);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // One request; its round trip, or a negative duration on timeout.
  std::chrono::nanoseconds Request(const std::string& text, std::chrono::milliseconds timeout);

 private:
  std::filesystem::path dir_;
  int fd_ = -1;
};

// "Intel ... , 2 cores, Linux 6.1, ext4" for the report's header.
std::string MachineText(const std::filesystem::path& dir);

// Percentile (0..100) of sorted samples, in milliseconds.
double PercentileMs(const std::vector<std::chrono::nanoseconds>& sorted, double p);

}  // namespace kelunord::bench
