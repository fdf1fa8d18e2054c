#include "bridge/activity_log.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace kelunord::bridge {

ActivityLog::ActivityLog() : path_((platform::ActivityLogDir() / "KelunordMonitor.log").string()) {}

void ActivityLog::Write(const std::string& line) const noexcept {
  try {
    platform::AppendToFile(path_, line + "\r\n", /*ownerAndGroupOnly=*/true);  // it holds request contents
  } catch (...) {
    // The log never stops the bridge: an unwritable log loses the line.
  }
}

}  // namespace kelunord::bridge
