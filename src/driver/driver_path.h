#pragma once
// The driver's Path directory, as its INI file says, for every HTTP request's
// return file. The file is read again only when its stamp changed, or while
// it is so new that another write within the same clock tick could leave the
// same stamp.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/files.h"

namespace kelunord::driver {

class DriverPath {
 public:
  // nowNs: the wall clock in nanoseconds since the epoch (file times' clock).
  explicit DriverPath(std::string iniPath, std::function<int64_t()> nowNs = {});
  // "Path" of [sistema], empty when not set. Throws as ReadProfileString.
  std::string Get();

 private:
  const std::string iniPath_;
  const std::function<int64_t()> nowNs_;
  std::mutex mutex_;
  std::optional<int64_t> tickNs_;
  std::optional<platform::FileStamp> stamp_;  // of the file the value was read from; nullopt: read again
  std::string value_;
};

}  // namespace kelunord::driver
