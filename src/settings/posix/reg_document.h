#pragma once
// A registry export file ("Windows Registry Editor Version 5.00") held as its
// lines: values are read and written by key and name, everything else in the
// file (other keys and values, comments, spelling, value forms) is kept as it
// was written.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/registry.h"

namespace kelunord::settings::posix {

inline constexpr std::string_view kRegHeader = "Windows Registry Editor Version 5.00";

// What cannot be read, and where; the reason in Portuguese, for the person
// who edits the file.
struct RegParseError : std::runtime_error {
  RegParseError(int lineNumber, const std::string& why)
      : std::runtime_error("linha " + std::to_string(lineNumber) + ": " + why), line(lineNumber), reason(why) {}
  int line;
  std::string reason;
};

// The components of a key path joined by single backslashes, without leading
// or trailing ones.
std::string NormalizeKeyPath(std::string_view path);

class RegDocument {
 public:
  RegDocument();  // the header line only

  // Reads UTF-8 (with or without BOM) or UTF-16LE with BOM, as an export of
  // either kind. Throws RegParseError for anything it cannot read for sure.
  static RegDocument Parse(std::string_view bytes);
  std::string Serialize() const;  // UTF-8

  // Full key names ("HKEY_LOCAL_MACHINE\Software\..."), matched without
  // regard to case.
  bool HasKey(std::string_view key) const;
  void AddKey(std::string_view key);
  std::optional<RegValue> Find(std::string_view key, std::string_view name) const;
  // Creates the key when missing; the value replaces every earlier entry of
  // that name in the key.
  void Set(std::string_view key, std::string_view name, const RegValue& value);
  bool Remove(std::string_view key, std::string_view name);

 private:
  struct Entry {
    std::string raw;  // the lines as in the file, line ends included
    bool isValue = false;
    std::string name;
    RegValue value;
  };
  struct Key {
    std::string path;  // normalized
    std::string raw;
    std::vector<Entry> entries;
  };
  Key* FindLastKey(std::string_view key);
  std::string& LastRaw();

  std::string head_;  // header line and what precedes the first key
  std::vector<Key> keys_;
  std::string eol_ = "\r\n";
};

}  // namespace kelunord::settings::posix
