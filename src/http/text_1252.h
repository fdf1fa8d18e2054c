#pragma once
// HTTP speaks UTF-8; the driver and the command files speak Windows-1252.
#include <optional>
#include <string>

namespace kelunord::http {

// nullopt when the text is not valid UTF-8 or holds a character that
// Windows-1252 cannot carry.
std::optional<std::string> Utf8ToWindows1252(const std::string& utf8);

// Every byte maps to a character; the five bytes that Windows-1252 leaves
// unassigned pass as the control characters of the same number.
std::string Windows1252ToUtf8(const std::string& bytes);

}  // namespace kelunord::http
