#include "platform/ini_file.h"

#include <windows.h>
#undef WriteProfileString  // the API's own macro would rename ours

#include <vector>

namespace kelunord::platform {

void WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  CheckProfileEntry(file, section, key, value);
  // The profile call itself refuses a read-only file on Windows, but not under
  // Wine for root: the attribute is tested here so that both refuse.
  const DWORD attributes = GetFileAttributesA(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    throw IniWriteError("read-only file: " + file);
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()))
    throw IniWriteError("cannot write key " + key + " of [" + section + "] in " + file + " (error " +
                        std::to_string(GetLastError()) + ")");
}

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key) {
  // The profile call hands back its default for a missing key; a default no
  // value can hold tells the two apart.
  static const char kMissing[] = "\x01kelunord-missing\x01";
  std::vector<char> buf(256);
  for (;;) {
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissing, buf.data(),
                                       static_cast<DWORD>(buf.size()), file.c_str());
    if (n + 1 < buf.size()) {
      std::string value(buf.data(), n);
      if (value == kMissing) return std::nullopt;
      return value;
    }
    buf.resize(buf.size() * 4);  // truncated
  }
}

// The profile calls keep the file's contents at hand between calls.
std::vector<std::optional<std::string>> ReadProfileStrings(const std::string& file, const std::string& section,
                                                           const std::vector<std::string>& keys) {
  std::vector<std::optional<std::string>> values;
  for (const std::string& key : keys) values.push_back(ReadProfileString(file, section, key));
  return values;
}

}  // namespace kelunord::platform
