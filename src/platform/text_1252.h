#pragma once
// The driver, the command files and the registry speak Windows-1252; HTTP, the
// paper tape and the program's own texts speak UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace kelunord::platform {

// What the five bytes that Windows-1252 leaves unassigned become in UTF-8.
enum class Unassigned {
  AsControl,      // the C1 control character of the same number (round-trips)
  AsReplacement,  // U+FFFD, for text shown to a person
};

// Whether the bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Every byte maps to a character.
std::string Windows1252ToUtf8(std::string_view bytes, Unassigned unassigned = Unassigned::AsControl);

// nullopt when the text is not valid UTF-8 or holds a character that
// Windows-1252 cannot carry.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// The same, but "?" stands for each character that cannot be carried and for
// each byte that is not valid UTF-8.
std::string Utf8ToWindows1252Lossy(std::string_view utf8);

}  // namespace kelunord::platform
