/*
 * Forks benchmark programs and ends them again, with the environment values that a run under Wine
 * needs. A caller takes the loader, the Windows build's directory and the environment from here,
 * passes them to Spawn, and later hands the returned pid to End, which also reaps the child. The
 * parent gets a pid even when the program cannot be executed; that failure shows only as exit code
 * 127.
 */
#include "bench_spawn.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kelunord::bench {
namespace fs = std::filesystem;

std::string WinePrefixDir() {
  const char* p = std::getenv("WINEPREFIX");
  if (!p || !*p) throw std::runtime_error("the Wine hosts need WINEPREFIX (bench/run.sh --wine makes one)");
  return p;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const fs::path& log) {
  std::fflush(nullptr);  // or the child's freopen writes our pending output again
  const pid_t pid = fork();
  if (pid == 0) {
    // Cleared before env is applied, so an inherited value does not reach the child while one
    // given in env still does.
    unsetenv("KELUNORD_DRIVER");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (!freopen(log.c_str(), "a", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(127);
    std::vector<char*> args;
    for (auto a : argv) args.push_back(strdup(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit skips the exit handlers copied from the parent.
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

void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int st = 0;
  // A program under Wine may not end on SIGTERM: killed after 5 s.
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, &st, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &st, 0);
}

}  // namespace kelunord::bench
