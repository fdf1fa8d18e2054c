#include "platform/paths.h"

#include "platform/machine_text.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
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
  // Holds the last prefix handled, so a changed KELUNORD_PREFIX gets its directories too. It is
  // set even when creation fails, so the same prefix is not tried again on the next call.
  static fs::path made;
  std::lock_guard lock(mutex);
  if (made != prefix) {
    std::error_code ec;
    fs::create_directories(prefix / "drive_c" / "windows" / "system32", ec);
    made = prefix;
  }
  return prefix;
}

// "C:\Temp\\a.txt" becomes drive_c/Temp/a.txt under the prefix: only the drive letter is lowered.
// "C:a.txt" has no separator after the colon and stays a plain relative host path.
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

namespace {

// "X:\rest" when `host` lies in the prefix's drive_x; nothing otherwise.
std::optional<std::string> InPrefixDrive(const fs::path& host, const fs::path& prefix) {
  const fs::path rel = host.lexically_relative(prefix);
  auto part = rel.begin();
  if (rel.empty() || part == rel.end()) return std::nullopt;
  const std::string drive = part->string();
  if (drive.size() != 7 || drive.compare(0, 6, "drive_") != 0 || drive[6] < 'a' || drive[6] > 'z')
    return std::nullopt;
  std::string windows{static_cast<char>(std::toupper(static_cast<unsigned char>(drive[6]))), ':', '\\'};
  bool first = true;
  for (++part; part != rel.end(); ++part) {
    if (part->empty() || *part == ".") continue;  // a trailing separator
    if (!first) windows += '\\';
    windows += part->string();
    first = false;
  }
  return windows;
}

}  // namespace

std::string FromHostPath(const std::string& hostPath) {
  const fs::path host(hostPath);
  if (!host.is_absolute()) return hostPath;
  std::error_code ec;
  const fs::path prefix = fs::absolute(PrefixDir(), ec).lexically_normal();
  if (auto windows = InPrefixDrive(host.lexically_normal(), prefix)) return *windows;
  // The same folders reached through a symlink (a prefix under a linked home, say).
  const fs::path realHost = fs::weakly_canonical(host, ec);
  if (ec) return hostPath;
  const fs::path realPrefix = fs::weakly_canonical(prefix, ec);
  if (ec) return hostPath;
  if (auto windows = InPrefixDrive(realHost, realPrefix)) return *windows;
  return hostPath;
}

fs::path ExecutableDir() { return fs::path(ExecutablePath()).parent_path(); }

fs::path ActivityLogDir() { return PrefixDir(); }

// Empty when the link cannot be read, which makes ExecutableDir empty as well.
std::string ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string SystemDirectory() { return "C:\\windows\\system32"; }

}  // namespace kelunord::platform
