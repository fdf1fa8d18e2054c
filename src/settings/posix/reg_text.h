#pragma once
// The text forms of a registry export's lines: quoted names and texts, the
// value data after "=", UTF-16 text. The file's line structure is
// RegDocument's.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "settings/registry.h"

namespace kelunord::settings::posix {

// Without the blanks (and, on the right, line ends) an export allows around
// its parts.
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
std::string_view Trim(std::string_view s);

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix);

// UTF-16LE bytes to UTF-8; nullopt for an odd length or a broken surrogate pair.
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes);

// Reads a quoted text at the start of s (s[0] == '"'); sets used to the
// characters taken. An unknown escape is kept as written.
std::optional<std::string> Unquote(std::string_view s, size_t& used);

// A value's line without its line end: "name"=... (@=... for the default
// value), a DWORD as dword:, anything else as a quoted text.
std::string FormatValue(std::string_view name, const RegValue& v);

// The data after "=": a quoted text, dword:, hex: or hex(type):. A hex form
// of a kind not read here is kept as RegType::Other; nullopt for data that
// cannot be read.
std::optional<RegValue> ParseData(std::string_view data);

}  // namespace kelunord::settings::posix
