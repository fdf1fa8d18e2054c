#pragma once
// A program of the build run as a child process under Windows, its output
// kept in files; stopped the way service wrappers stop a console program.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace kelunord::testing {

class ChildProcess {
 public:
  // Starts exe with the arguments; throws std::runtime_error when it cannot.
  ChildProcess(const std::filesystem::path& exe, const std::vector<std::string>& args);
  ~ChildProcess();  // ends a process that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Posts WM_QUIT to the process's main thread; false when it has no message
  // queue within the timeout.
  bool PostQuit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The exit code, or -1 when it did not end in time (it is then ended).
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool Running() const;
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  void* process_ = nullptr;
  unsigned long thread_ = 0;
  int exitCode_ = -1;
  bool ended_ = false;
  TempDir outDir_;
};

// Runs a program to its end: its exit code, and what it printed.
int RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args, std::string* out = nullptr,
               std::string* err = nullptr);

// Polls until check() holds; false on timeout.
template <class Check>
bool WaitUntil(Check check, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace kelunord::testing

#include <thread>

template <class Check>
bool kelunord::testing::WaitUntil(Check check, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
