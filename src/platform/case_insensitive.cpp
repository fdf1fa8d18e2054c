#include "platform/case_insensitive.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/dir_watch.h"

namespace kelunord::platform {
namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string s) {
  for (char& c : s) c = LowerAscii(c);
  return s;
}

// A directory's names as one scan found them: lower-cased name -> the first
// entry that carries it. The bridge looks for absent names twenty times a
// second; rescanning a crowded directory each time would cost more than all
// the rest of an idle monitor, so a scan serves until the directory changes.
struct Scan {
  DirectoryStamp stamp;  // read before the scan began
  int64_t startedNs = 0;
  std::unordered_map<std::string, std::string> names;
};

// A change made close to the scan may carry the very time stamp that the scan
// recorded (coarse kernel clocks, two-second file systems), leaving the stamp
// unchanged. So a scan is trusted only when the directory's modification time
// lay this far before it began: every later change sets a later one. (The
// change time cannot be set back, so it only has to stay equal.)
constexpr int64_t kSettledNs = 3'000'000'000;
// Stamps set by another machine's clock cannot be held against ours; there a
// scan is trusted for this long only.
constexpr int64_t kForeignClockTrustNs = 1'000'000'000;
constexpr size_t kMaxCachedDirs = 16;

bool Trusted(const Scan& s, const DirectoryStamp& now, int64_t nowNs) {
  if (!(s.stamp == now)) return false;
  if (s.stamp.hostClock) return s.stamp.mtimeNs + kSettledNs <= s.startedNs;
  return nowNs >= s.startedNs && nowNs - s.startedNs < kForeignClockTrustNs;
}

// Returns false when the directory could not be read to its end.
bool ScanNames(const fs::path& dir, std::unordered_map<std::string, std::string>& names) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    names.emplace(LowerAscii(n), n);
  }
  return !ec;
}

std::optional<std::string> FindUncached(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(n, name)) return n;
  }
  return std::nullopt;
}

// The entry of dir whose name equals `name` without regard to case.
std::optional<std::string> FindCaseless(const fs::path& dir, const std::string& name) {
  const std::optional<DirectoryStamp> stamp = ReadDirectoryStamp(dir);
  if (!stamp) return FindUncached(dir, name);

  static std::mutex mutex;
  static std::map<std::pair<uint64_t, uint64_t>, Scan> scans;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(stamp->device, stamp->inode);
  const int64_t nowNs = WallClockNs();
  auto found = scans.find(key);
  if (found == scans.end() || !Trusted(found->second, *stamp, nowNs)) {
    Scan scan;
    scan.stamp = *stamp;
    scan.startedNs = nowNs;
    if (!ScanNames(dir, scan.names)) {
      if (found != scans.end()) scans.erase(found);
      return FindUncached(dir, name);
    }
    if (found == scans.end() && scans.size() >= kMaxCachedDirs) scans.clear();
    found = scans.insert_or_assign(key, std::move(scan)).first;
  }
  auto hit = found->second.names.find(LowerAscii(name));
  if (hit == found->second.names.end()) return std::nullopt;
  return hit->second;
}

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

fs::path ResolveCaseless(const fs::path& p) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(p, ec))) return p;
  const std::string name = p.filename().string();
  if (name.empty()) return p;
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::optional<std::string> entry = FindCaseless(dir, name);
  if (!entry) return p;
  return p.has_parent_path() ? dir / *entry : fs::path(*entry);
}

}  // namespace kelunord::platform
