/*
 * Launches a program with its standard output and error sent to two files in a temporary directory
 * and its input read from NUL. The constructor creates the process and keeps its handle and main
 * thread id, which the later calls use to post a quit message, poll or wait. Wait records the exit
 * code and sets ended_, which the destructor checks before it terminates anything. RunProgram
 * chains these steps into one blocking call.
 */
#include "child_process.h"

#include <windows.h>

#include <stdexcept>

namespace kelunord::testing {
namespace {

// One argument as the C runtime splits a command line back (no argument
// here holds a double quote or ends in a backslash).
std::string Quoted(const std::string& arg) {
  // An empty argument is quoted too, as "", or it would vanish from the command line and shift
  // those after it.
  if (!arg.empty() && arg.find_first_of(" \t") == std::string::npos) return arg;
  return "\"" + arg + "\"";
}

HANDLE InheritableFile(const std::filesystem::path& p) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(p.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& exe, const std::vector<std::string>& args) {
  std::string cmd = Quoted(exe.string());
  for (const auto& a : args) cmd += " " + Quoted(a);
  HANDLE out = InheritableFile(outDir_.path() / "stdout");
  HANDLE err = InheritableFile(outDir_.path() / "stderr");
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // Read before the CloseHandle calls, which may overwrite the thread's last error.
  DWORD error = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!ok) throw std::runtime_error("cannot start " + cmd + " (error " + std::to_string(error) + ")");
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  thread_ = pi.dwThreadId;
}

ChildProcess::~ChildProcess() {
  if (!ended_) {
    TerminateProcess(process_, 255);
    // TerminateProcess only starts the ending, so this waits up to five seconds before outDir_ is
    // destroyed.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

bool ChildProcess::PostQuit(std::chrono::milliseconds timeout) {
  // The thread has no message queue until the program makes one.
  return WaitUntil([&] { return PostThreadMessageA(thread_, WM_QUIT, 0, 0) != 0 || !Running(); }, timeout) &&
         Running();
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  // A later call returns the stored result, including the -1 of a timeout.
  if (ended_) return exitCode_;
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    TerminateProcess(process_, 255);
    WaitForSingleObject(process_, 5000);
    ended_ = true;
    return exitCode_ = -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  ended_ = true;
  return exitCode_ = static_cast<int>(code);
}

// A zero timeout makes the wait a poll that returns at once.
bool ChildProcess::Running() const { return !ended_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

std::string ChildProcess::Stdout() const { return ReadFile(outDir_.path() / "stdout"); }
std::string ChildProcess::Stderr() const { return ReadFile(outDir_.path() / "stderr"); }

int RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args, std::string* out,
               std::string* err) {
  ChildProcess p(exe, args);
  int code = p.Wait();
  // Copied while p lives, since its directory member goes with it.
  if (out) *out = p.Stdout();
  if (err) *err = p.Stderr();
  return code;
}

}  // namespace kelunord::testing
