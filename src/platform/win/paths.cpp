#include "platform/paths.h"

#include "platform/machine_text.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace kelunord::platform {
namespace fs = std::filesystem;

// Windows paths are the machine's own: nothing to map.
fs::path PrefixDir() { return {}; }

// The path's own conversions would not do: from narrow text it takes each
// byte for the character of that number (0x80 is not the euro sign of the
// ANSI code page), and back to narrow text it writes UTF-8.
fs::path ToHostPath(const std::string& path) {
  if (path.empty()) return {};
  const int size = static_cast<int>(path.size());
  const int wide = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), size, w.data(), wide);
  return fs::path(w);
}

std::string HostPathBytes(const fs::path& path) {
  const std::wstring& w = path.native();
  if (w.empty()) return {};
  const int size = static_cast<int>(w.size());
  const int bytes = WideCharToMultiByte(CP_ACP, 0, w.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string FromHostPath(const std::string& hostPath) { return hostPath; }

std::string HostPathText(const std::string& path) { return MachineTextToUtf8(path); }

fs::path ExecutableDir() {
  std::string exe = ExecutablePath();
  size_t slash = exe.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  if (slash == 2 && exe[1] == ':') ++slash;  // "C:\", not the drive-relative "C:"
  return fs::path(exe.substr(0, slash));
}

fs::path DefaultPrefixDir() { return {}; }

// Without the ProgramData variable the result is relative to the current directory.
fs::path MachineDataDir() {
  const char* data = std::getenv("ProgramData");
  return fs::path(data ? data : ".") / "Kelunord" / "VuvAvirer";
}

fs::path ActivityLogDir() { return ExecutableDir(); }

// A return equal to the buffer size means the path was cut, so the buffer doubles, from 260 to 520
// and on, until the result is shorter. Empty on failure.
std::string ExecutablePath() {
  std::string buf(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return buf.substr(0, n);
    buf.resize(buf.size() * 2);  // truncated: a long path
  }
}

std::string SystemDirectory() {
  char buf[MAX_PATH + 1] = {};
  UINT n = GetSystemDirectoryA(buf, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, which is above MAX_PATH.
  if (n == 0 || n > MAX_PATH) return {};
  std::string dir(buf);  // up to the first zero
  // A root such as "C:\" has three characters and keeps its separator.
  if (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

}  // namespace kelunord::platform
