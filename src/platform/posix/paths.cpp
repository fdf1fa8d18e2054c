#include "platform/paths.h"

#include "platform/machine_text.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace kelunord::platform {
namespace fs = std::filesystem;

fs::path DefaultPrefixDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "kelunord-monitor";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local/share/kelunord-monitor";
}

fs::path MachineDataDir() { return PrefixDir(); }

fs::path PrefixDir() {
  fs::path prefix;
  if (const char* p = std::getenv("KELUNORD_PREFIX"); p && *p) {
    prefix = p;
  } else {
    prefix = DefaultPrefixDir();
  }
  // The machine comes with its system directory, made once per process; a
  // prefix that cannot be made shows up at the first file access.
  static std::mutex mutex;
  static fs::path made;
  std::lock_guard lock(mutex);
  if (made != prefix) {
    std::error_code ec;
    fs::create_directories(prefix / "drive_c" / "windows" / "system32", ec);
    made = prefix;
  }
  return prefix;
}

fs::path ToHostPath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // "X:" followed by a separator or nothing: a drive of the prefix.
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
      (p.size() == 2 || p[2] == '/')) {
    std::string drive = "drive_";
    drive += static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
    fs::path result = PrefixDir() / drive;
    std::string rest = p.substr(2);
    size_t start = 0;
    while (start < rest.size()) {
      size_t end = rest.find('/', start);
      if (end == std::string::npos) end = rest.size();
      if (end > start) result /= rest.substr(start, end - start);  // doubled separators collapse
      start = end + 1;
    }
    return result;
  }
  return fs::path(p);
}

std::string HostPathBytes(const fs::path& path) { return path.native(); }

std::string HostPathText(const std::string& path) { return MachineTextToUtf8(ToHostPath(path).native()); }

fs::path ExecutableDir() { return fs::path(ExecutablePath()).parent_path(); }

fs::path ActivityLogDir() { return PrefixDir(); }

std::string ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string SystemDirectory() { return "C:\\windows\\system32"; }

}  // namespace kelunord::platform
