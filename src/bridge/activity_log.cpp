#include "bridge/activity_log.h"

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "platform/files.h"
#include "platform/paths.h"

namespace kelunord::bridge {
namespace {

std::atomic<uint64_t> sizeLimit{0};
std::mutex writing;  // one rotation at a time in the process
bool fullSaid = false;  // the full disk was said on standard error; again after a line goes in

// The log and its old copies move one number up; the oldest goes. A step that
// fails (a copy missing, a file held open elsewhere) leaves the rest as it is:
// at worst the log grows past the limit until the next line.
void Rotate(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto old = [&](int n) { return fs::path(path + "." + std::to_string(n)); };
  fs::remove(old(ActivityLog::kKeptOldLogs), ec);
  for (int n = ActivityLog::kKeptOldLogs - 1; n >= 1; --n) fs::rename(old(n), old(n + 1), ec);
  fs::rename(fs::path(path), old(1), ec);
}

}  // namespace

ActivityLog::ActivityLog() : path_((platform::ActivityLogDir() / "KelunordMonitor.log").string()) {}

void ActivityLog::SetSizeLimit(uint64_t bytes) noexcept { sizeLimit = bytes; }

void ActivityLog::Write(const std::string& line) const noexcept {
  try {
    const std::string bytes = line + "\r\n";
    std::lock_guard lock(writing);
    if (const uint64_t limit = sizeLimit; limit > 0) {
      auto stamp = platform::StampOf(path_);
      if (stamp && stamp->size > 0 && static_cast<uint64_t>(stamp->size) + bytes.size() > limit) Rotate(path_);
    }
    try {
      platform::AppendToFile(path_, bytes, /*ownerAndGroupOnly=*/true);  // it holds request contents
      fullSaid = false;
    } catch (const platform::DiskFullError&) {
      // The log cannot say it itself: once on the standard error (the service's journal).
      if (!fullSaid) std::cerr << "kelunord-monitor: disco cheio: o log de atividades " << path_ << " não recebe mais linhas\n";
      fullSaid = true;
    }
  } catch (...) {
    // The log never stops the bridge: an unwritable log loses the line.
  }
}

}  // namespace kelunord::bridge
