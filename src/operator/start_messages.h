#pragma once
// What the window says at Start about the watch directory, and at start-up
// about settings it does not serve on and an HTTP interface that did not start.
#include <filesystem>
#include <string>

#include "bridge/run_control.h"
#include "operator/message_view.h"
#include "settings/settings_check.h"

namespace kelunord::op {

// The watch directory is not there and could not be made: error box, with
// what to do (create it, or choose another in Configurações).
Message WatchDirectoryMissingMessage(const bridge::WatchDirectoryMissing& missing);

// Start made the missing watch directory: an information box naming it.
Message WatchDirectoryMadeMessage(const std::string& directory, const std::filesystem::path& hostDir);

// The settings could not be read, or hold a value out of range: error box
// with the refusal's text (the place, the line or the values, what to do).
// The window then serves nothing for the rest of the run.
Message SettingsRefusedMessage(const settings::SettingsRefused& refused);

// The HTTP interface did not start (its port in use, say); the window serves
// the files all the same. The text is the interface's own (UTF-8).
Message HttpNotStartedMessage(const std::string& why);

}  // namespace kelunord::op
