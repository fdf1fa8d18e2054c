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

// A fresh prefix (the stand-in Windows machine) under $TMPDIR, removed at the end.
class Prefix {
 public:
  Prefix();
  ~Prefix();
  Prefix(const Prefix&) = delete;
  Prefix& operator=(const Prefix&) = delete;
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path watchDir() const { return root_ / "drive_c"; }
  // Fills the watch directory with `count` unrelated files.
  void AddOtherFiles(int count) const;
  // A DWORD setting in the prefix's registry (HttpPort, AutoStart).
  void SetSetting(const std::string& name, uint32_t value);

 private:
  std::filesystem::path root_;
  std::map<std::string, uint32_t> settings_;
};

// Which host of the bridge a benchmark starts: `--headless`, or the Qt
// window host on Qt's offscreen platform (no display needed; AutoStart set
// so that it serves from the start, as a tray program does).
enum class Host { Headless, QtWindow };
const char* HostName(Host host);
// "headless", "qt" or "headless,qt" from the command line; throws on anything else.
std::vector<Host> ParseHosts(const std::string& text);

// The monitor program the benchmarks start: kelunord-monitor beside them,
// unless another build is named (to compare with it).
void SetMonitorProgram(const std::filesystem::path& program);

// kelunord-monitor on the prefix.
class Monitor {
 public:
  // The Qt window host needs the prefix's AutoStart: set it before.
  Monitor(const Prefix& prefix, const std::vector<std::string>& extraArgs, Host host = Host::Headless);
  ~Monitor();  // SIGTERM and wait
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;
  pid_t pid() const { return pid_; }
  // CPU time the process has used so far (user and system, every thread).
  std::chrono::nanoseconds CpuTime() const;
  // Times its threads went to sleep of their own accord (waits and wake-ups).
  long VoluntarySwitches() const;
  // A field of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 if absent.
  long StatusKb(const std::string& field) const;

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
