#pragma once
// The real kelunord-monitor, started headless on a temporary prefix with the
// virtual printer and its journal.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace kelunord::testing {

// A prefix (the stand-in Windows machine) with the virtual printer's INI keys.
class TestPrefix {
 public:
  TestPrefix();
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path driveC() const { return root() / "drive_c"; }
  std::filesystem::path iniPath() const { return driveC() / "windows" / "system32" / "zarovi32.ini"; }
  std::filesystem::path journalPath() const { return root() / "journal.txt"; }
  std::filesystem::path tapePath() const { return root() / "bobina.txt"; }
  // Sets a key in section "simulador" (or another section) of the driver INI.
  void SetIni(const std::string& section, const std::string& key, const std::string& value);
  std::vector<std::string> JournalLines() const;

 private:
  TempDir dir_;
};

class MonitorProcess {
 public:
  // Starts `kelunord-monitor --headless` (built beside the tests) with the
  // prefix's environment and the extra arguments.
  MonitorProcess(const TestPrefix& prefix, std::vector<std::string> extraArgs = {},
                 std::vector<std::string> extraEnv = {});
  ~MonitorProcess();
  MonitorProcess(const MonitorProcess&) = delete;
  MonitorProcess& operator=(const MonitorProcess&) = delete;

  // Waits until the monitor serves: it says so to the service manager
  // (READY=1 on the notification socket that it is given, as systemd does),
  // once its port is open and its HTTP interface takes requests.
  bool WaitReady(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // SIGTERM and wait: the exit status, or -1 on a signal death.
  int Stop();
  // Waits for the process to end by itself.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::string Stdout() const;
  std::string Stderr() const;
  int pid() const { return pid_; }

 private:
  const TestPrefix& prefix_;
  int pid_ = -1;
  int status_ = -1;
  bool reaped_ = false;  // waited for: its pid may belong to another process now
  bool ready_ = false;
  TempDir outDir_;
  int notify_ = -1;  // the notification socket the monitor reports to
};

// Path of a built program in the build's bin directory.
std::filesystem::path BuiltProgram(const std::string& name);

// Polls until the file exists (and, when non-empty, no longer changes); false on timeout.
bool WaitForFile(const std::filesystem::path& p, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Polls until the file is gone.
bool WaitForRemoval(const std::filesystem::path& p, std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace kelunord::testing
