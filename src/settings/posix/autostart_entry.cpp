#include "settings/posix/autostart_entry.h"

namespace kelunord::settings::posix {
namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

std::string EscapeString(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    switch (s[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case ' ': out += i == 0 ? "\\s" : " "; break;  // a leading blank would be trimmed
      default: out += s[i];
    }
  }
  return out;
}

std::string UnescapeString(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (char e = s[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += e;
    }
  }
  return out;
}

std::string UndoublePercent(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string ExecValueForPath(std::string_view path) {
  std::string arg;
  if (path.find_first_of(kReserved) == std::string_view::npos) {
    arg = path;
  } else {
    arg = "\"";
    for (char c : path) {
      if (kEscapedInQuotes.find(c) != std::string_view::npos) arg += '\\';
      arg += c;
    }
    arg += "\"";
  }
  std::string doubled;
  for (char c : arg) {
    doubled += c;
    if (c == '%') doubled += '%';  // not a field code
  }
  return EscapeString(doubled);
}

std::string PathFromExecValue(std::string_view value) {
  const std::string line = UnescapeString(value);
  if (line.empty() || line.front() != '"') {
    if (line.find_first_of(" \t") != std::string::npos) return line;
    return UndoublePercent(line);
  }
  std::string arg;
  for (size_t i = 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size() && kEscapedInQuotes.find(line[i + 1]) != std::string_view::npos) {
      arg += line[++i];
    } else if (c == '"') {
      if (!Trim(std::string_view(line).substr(i + 1)).empty()) return line;
      return UndoublePercent(arg);
    } else {
      arg += c;
    }
  }
  return line;  // no closing quote
}

std::string AutostartEntryText(std::string_view name, std::string_view path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + EscapeString(name) + "\n"
         "Exec=" + ExecValueForPath(path) + "\n"
         "Terminal=false\n";
}

std::optional<std::string> ExecOfEntry(std::string_view fileText) {
  bool inEntry = false;
  std::optional<std::string> exec;
  size_t start = 0;
  while (start < fileText.size()) {
    size_t end = fileText.find('\n', start);
    if (end == std::string_view::npos) end = fileText.size();
    std::string_view line = Trim(fileText.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    size_t eq = line.find('=');
    if (inEntry && eq != std::string_view::npos && Trim(line.substr(0, eq)) == "Exec")
      exec = std::string(Trim(line.substr(eq + 1)));
  }
  return exec;
}

}  // namespace kelunord::settings::posix
