#pragma once
// Private profile (INI) files, key by key, as the Windows profile calls do it.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelunord::platform {

struct IniWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes key=value into [section] of the file, creating the file, the section
// and the key as needed. Section and key match without regard to case and keep
// their spelling; every other line stays as it was. Lines end in CR LF.
// Throws IniWriteError when the write is refused, and for a section, key or
// value holding CR or LF (it would add lines of its own to the file).
void WriteProfileString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value);

// Throws IniWriteError when the section, key or value holds CR or LF: such a
// write would add lines of its own to the file. Both writers call it first.
void CheckProfileEntry(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value);

// Reads the value of key in [section]; nullopt when the file, section or key is missing.
std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key);

// The values of several keys of [section], as ReadProfileString gives each,
// from one look at the file.
std::vector<std::optional<std::string>> ReadProfileStrings(const std::string& file, const std::string& section,
                                                           const std::vector<std::string>& keys);

}  // namespace kelunord::platform
