#pragma once
// The XDG autostart entry that stands for a value of the Run key: a desktop
// entry file whose Exec line holds the value's text, the program to start.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelunord::settings::posix {

// The Exec value that starts the program at `path`: quoted when the path holds
// a blank or another reserved character, "%" doubled, escaped as a desktop
// entry string.
std::string ExecValueForPath(std::string_view path);

// The Exec value of a whole command line, each word quoted as above.
std::string ExecValueForCommand(const std::vector<std::string>& argv);

// The program path back from an Exec value. An Exec that is not a single
// argument (a person added options) gives its command line as written.
std::string PathFromExecValue(std::string_view value);

// Variables the started program needs to find the machine it was configured
// on (a prefix or driver other than the defaults); started through env(1).
using StartupEnvironment = std::vector<std::pair<std::string, std::string>>;

// The whole file for the value `name` with the program `path`.
std::string AutostartEntryText(std::string_view name, std::string_view path, const StartupEnvironment& env = {});

// The Exec value (still encoded) in the [Desktop Entry] group; nullopt when
// there is none.
std::optional<std::string> ExecOfEntry(std::string_view fileText);

}  // namespace kelunord::settings::posix
