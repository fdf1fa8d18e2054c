#pragma once
// Clients send Windows-1252 bytes; the paper tape is UTF-8.
#include <string>
#include <string_view>

#include "platform/text_1252.h"

namespace kelunord::simulator {

// The bytes that Windows-1252 leaves unassigned are shown as U+FFFD.
inline std::string Cp1252ToUtf8(std::string_view bytes) {
  return platform::Windows1252ToUtf8(bytes, platform::Unassigned::AsReplacement);
}

// The way back, for texts that go to a client (serial readouts); characters
// that Windows-1252 cannot hold become "?".
inline std::string Utf8ToCp1252(std::string_view utf8) { return platform::Utf8ToWindows1252Lossy(utf8); }

}  // namespace kelunord::simulator
