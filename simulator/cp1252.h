#pragma once
// Clients send Windows-1252 bytes; the paper tape is UTF-8.
#include <string>
#include <string_view>

namespace kelunord::simulator {

// Each byte as its character in UTF-8; the five bytes that Windows-1252 leaves
// undefined become U+FFFD.
std::string Cp1252ToUtf8(std::string_view bytes);

// The way back, for texts that go to a client (serial readouts); characters
// that Windows-1252 cannot hold become "?".
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace kelunord::simulator
