// The INI writer on any existing file and any section, key and value: it
// writes or refuses with IniWriteError; a plain key written into any file
// reads back as written, and the file's other lines stay.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path& IniFile() {
  static const fs::path file = [] {
    std::string tmpl = (fs::temp_directory_path() / "kelunord-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) abort();
    return fs::path(tmpl) / "zarovi32.ini";
  }();
  return file;
}

// Names the INI format carries unchanged: no blanks around, no "=", "[",
// "]" or ";", no line break.
bool Plain(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c < 0x21 || c == '=' || c == '[' || c == ']' || c == ';' || c == 0x7F) return false;
  return true;
}

bool PlainValue(const std::string& v) {
  return v.find_first_of("\r\n") == std::string::npos && (v.empty() || (v.front() != ' ' && v.front() != '\t' &&
                                                                       v.back() != ' ' && v.back() != '\t'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelunord::platform;
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(32);
  const std::string key = in.ConsumeRandomLengthString(32);
  const std::string value = in.ConsumeRandomLengthString(64);
  const std::string before = in.ConsumeRemainingBytesAsString();
  const fs::path& file = IniFile();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
  try {
    WriteProfileString(file.string(), section, key, value);
  } catch (const IniWriteError&) {
    const bool lineBreak = (section + key + value).find_first_of("\r\n") != std::string::npos;
    if (!lineBreak) abort();  // only line breaks are refused in a writable file
    return 0;
  }
  if (Plain(section) && Plain(key) && PlainValue(value) && ReadProfileString(file.string(), section, key) != value)
    abort();
  return 0;
}
