#include "operator/served_elsewhere.h"

#include <filesystem>
#include <system_error>

#include "operator/message_text.h"
#include "platform/dir_lock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace kelunord::op {

bool AnotherMonitorServes(const std::string& watchDir) {
  // A monitor that serves has made the lock file; none is made for the look.
  std::error_code ec;
  if (!std::filesystem::exists(platform::ToHostPath(watchDir) / platform::kMonitorLockFile, ec)) return false;
  try {
    platform::DirectoryLock look(watchDir);
    return false;
  } catch (const platform::DirectoryLocked&) {
    return true;
  } catch (const platform::FileOpenError&) {
    return false;  // nobody can hold a lock file that cannot be had
  }
}

std::optional<std::string> ServedElsewhere(std::initializer_list<std::string> watchDirs) {
  for (const std::string& dir : watchDirs)
    if (AnotherMonitorServes(dir)) return dir;
  return std::nullopt;
}

std::string SavedWhileServedText(const std::string& directory) {
  return MessageText("Configurações salvas. O Kelunord MONITOR que já atende o diretório")
      .Quoted(directory)
      .Fixed(" só passa a usá-las depois de reiniciado.")
      .str();
}

Message SavedWhileServedMessage(const std::string& directory) {
  return {MessageKind::Information, "Information", SavedWhileServedText(directory), MessageButtons::Ok};
}

}  // namespace kelunord::op
