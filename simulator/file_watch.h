#pragma once
// Tells whether a file may have changed since it was last read, from its
// stamp alone (identity, size, modification time), so that a reader can look
// at every call and read only after a change.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/files.h"

namespace kelunord::simulator {

class FileWatch {
 public:
  using NowNs = std::function<int64_t()>;  // nanoseconds since the epoch
  // tickNs: the volume's modification-time tick (platform::ModificationTickNs when not given).
  explicit FileWatch(std::string path, NowNs now = SystemNowNs, std::optional<int64_t> tickNs = std::nullopt);

  // True at the first look and whenever the file may differ from what the
  // caller read after the last true answer. The stamp is taken before the
  // caller reads, so a write during the read shows at the next look.
  bool Changed();

  static int64_t SystemNowNs();

 private:
  std::string path_;
  NowNs now_;
  bool seen_ = false;
  std::optional<platform::FileStamp> stamp_;
  // The file was modified so shortly before the look that a second write in
  // the same clock tick could keep size and time: look again next time.
  bool unsure_ = false;
  int64_t unsureNs_;
};

}  // namespace kelunord::simulator
