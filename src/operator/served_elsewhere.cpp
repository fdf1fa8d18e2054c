#include "operator/served_elsewhere.h"

#include "operator/message_text.h"
#include "platform/dir_lock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace kelunord::op {

bool AnotherMonitorServes(const std::string& watchDir) {
  // Looked at without taking the lock: taking it would make a lock file and,
  // on Windows, note the directory among those this program served.
  return platform::DirectoryLockHeld(platform::ToHostPath(watchDir)).value_or(false);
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
