#include "driver/driver_path.h"

#include <chrono>

#include "driver/driver_ini.h"
#include "platform/ini_file.h"

namespace kelunord::driver {

DriverPath::DriverPath(std::string iniPath, std::function<int64_t()> nowNs)
    : iniPath_(std::move(iniPath)), nowNs_(nowNs ? std::move(nowNs) : [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
      }) {}

std::string DriverPath::Get() {
  std::lock_guard lock(mutex_);
  // Taken before the read: a write after it changes the stamp, and the next
  // request reads again.
  const std::optional<platform::FileStamp> stamp = platform::StampOf(iniPath_);
  if (stamp && stamp_ && *stamp == *stamp_) return value_;
  value_ = platform::ReadProfileString(iniPath_, kIniSection, "Path").value_or("");
  if (!tickNs_) tickNs_ = platform::ModificationTickNs(iniPath_);
  // A file written within the last tick may be written again unseen.
  const bool settled = stamp && nowNs_() - stamp->modifiedNs > *tickNs_;
  stamp_ = settled ? stamp : std::nullopt;
  return value_;
}

}  // namespace kelunord::driver
