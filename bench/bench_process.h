#pragma once
// The real monitor (and the Windows build's programs under Wine) as child
// processes of a benchmark, and what they cost.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_prefix.h"

namespace kelunord::bench {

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

}  // namespace kelunord::bench
