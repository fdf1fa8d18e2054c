#pragma once
// Another monitor serving this machine's watch directory beside this program
// (the service, a headless monitor of the same prefix), and what a change of
// the settings means to it: it read them at its start, and reads them again
// only when it starts anew.
#include <initializer_list>
#include <optional>
#include <string>

#include "operator/message_view.h"

namespace kelunord::op {

// Another process holds the watch directory's monitor lock. A directory
// without a lock file, or where it cannot be had, is served by nobody. The
// lock is held for the moment of the look only; this process's own lock
// counts as another's, so a host asks while it does not serve.
bool AnotherMonitorServes(const std::string& watchDir);

// The first of the directories that another monitor serves.
std::optional<std::string> ServedElsewhere(std::initializer_list<std::string> watchDirs);

// The settings are saved, and the monitor serving `directory` applies them
// once restarted (UTF-8, `directory` as the settings give it).
std::string SavedWhileServedText(const std::string& directory);
// The same in an information box.
Message SavedWhileServedMessage(const std::string& directory);

}  // namespace kelunord::op
