#include "platform/ini_file.h"

#include <vector>

#include "platform/case_insensitive.h"
#include "platform/files.h"

namespace kelunord::platform {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// "[name]" with blanks allowed around; returns the name or nullopt.
std::optional<std::string> SectionName(const std::string& line) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

std::optional<std::string> KeyOf(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  std::string t = Trim(line);
  if (!t.empty() && t.front() == ';') return std::nullopt;
  return Trim(line.substr(0, eq));
}

}  // namespace

void WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  CheckProfileEntry(file, section, key, value);
  std::vector<std::string> lines;
  if (FileExists(file)) {
    try {
      lines = SplitLines(ReadFileBytes(file));
    } catch (const std::exception& e) {
      throw IniWriteError(e.what());
    }
  }
  // Find the section and, inside it, the key or the place after its last entry.
  std::optional<size_t> sectionLine, keyLine, insertAt;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(lines[i])) {
      if (sectionLine && !insertAt) insertAt = i;
      if (!sectionLine && EqualsIgnoringAsciiCase(*name, section)) sectionLine = i;
      continue;
    }
    if (sectionLine && !insertAt) {
      auto k = KeyOf(lines[i]);
      if (k && EqualsIgnoringAsciiCase(*k, key)) {
        keyLine = i;
        break;
      }
    }
  }
  if (keyLine) {
    lines[*keyLine] = *KeyOf(lines[*keyLine]) + "=" + value;
  } else if (sectionLine) {
    size_t at = insertAt ? *insertAt : lines.size();
    while (at > *sectionLine + 1 && Trim(lines[at - 1]).empty()) --at;  // before trailing blank lines
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + value);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
  }
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  try {
    WriteFileReplacing(file, text);
  } catch (const std::exception& e) {
    throw IniWriteError(e.what());
  }
}

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key) {
  std::string text;
  try {
    text = ReadFileBytes(file);
  } catch (const std::exception&) {
    return std::nullopt;  // a missing file reads as missing keys, as the profile calls do
  }
  bool inSection = false;
  for (const auto& line : SplitLines(text)) {
    if (auto name = SectionName(line)) {
      inSection = EqualsIgnoringAsciiCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    auto k = KeyOf(line);
    if (k && EqualsIgnoringAsciiCase(*k, key)) return Trim(line.substr(line.find('=') + 1));
  }
  return std::nullopt;
}

}  // namespace kelunord::platform
