/*
 * Converts between a program path and the text of a desktop entry that starts it. Encoding quotes
 * each word, doubles percent signs and then applies the string escapes; decoding undoes these
 * layers in the opposite order, so a change to one side needs its counterpart on the other.
 * Finding the Exec line and decoding it are separate steps: ExecOfEntry returns the value still
 * encoded, and PathFromExecValue takes it from there.
 */
#include "settings/posix/autostart_entry.h"

namespace kelunord::settings::posix {
namespace {

// One of these in a word makes ExecValueForCommand quote it; "%" is absent because doubling
// handles it without quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// The writer puts a backslash before these inside quotes, and ExecWords removes it before these
// same four only.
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
    // A lone backslash at the end has nothing to escape and is kept.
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
      // An unknown escape keeps both characters, so hand-written text is not silently shortened.
      default: out += '\\'; out += e;
    }
  }
  return out;
}

std::string UndoublePercent(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // Skips the second sign of a pair: "50%%" gives "50%", while a single sign as in "%f" stays.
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

std::string ExecValueForPath(std::string_view path) { return ExecValueForCommand({std::string(path)}); }

std::string ExecValueForCommand(const std::vector<std::string>& argv) {
  std::string arg;
  for (const std::string& word : argv) {
    if (!arg.empty()) arg += ' ';
    // An empty word is quoted too, since unquoted it would vanish between the blanks.
    if (!word.empty() && word.find_first_of(kReserved) == std::string_view::npos) {
      arg += word;
      continue;
    }
    arg += "\"";
    for (char c : word) {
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
  // String escapes come last and also cover the backslashes added by quoting: /opt/a$b becomes
  // "/opt/a\$b" in quotes, then "/opt/a\\$b" in the file.
  return EscapeString(doubled);
}

// The words of an Exec command line, quotes and their escapes removed, "%%"
// undoubled; nullopt when a quote is not closed.
std::optional<std::vector<std::string>> ExecWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      bool closed = false;
      for (++i; i < line.size(); ++i) {
        char c = line[i];
        // A backslash before another character is kept as an ordinary one.
        if (c == '\\' && i + 1 < line.size() && kEscapedInQuotes.find(line[i + 1]) != std::string_view::npos) {
          word += line[++i];
        } else if (c == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) return std::nullopt;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    // Percent signs are undoubled after unquoting, in quoted and plain words alike.
    words.push_back(UndoublePercent(word));
  }
  return words;
}

std::string PathFromExecValue(std::string_view value) {
  const std::string line = UnescapeString(value);
  std::optional<std::vector<std::string>> words = ExecWords(line);
  // With an unclosed quote there are no reliable words, so the whole line is returned, its string
  // escapes already resolved.
  if (!words) return line;
  auto program = words->begin();
  if (program != words->end() && *program == "env") {  // the variables of a configured start
    ++program;
    while (program != words->end() && program->find('=') != std::string::npos) ++program;
  }
  // "env A=1 /opt/p" leaves one word and gives /opt/p; "/opt/p --x" leaves two and comes back
  // whole. An empty value leaves none and comes back empty.
  if (words->end() - program != 1) return line;  // a person added options: the line as written
  return *program;
}

std::string AutostartEntryText(std::string_view name, std::string_view path, const StartupEnvironment& env) {
  std::vector<std::string> argv;
  if (!env.empty()) {
    // env takes the leading NAME=value words as variables and runs the first word after them, so
    // the path has to come last.
    argv.push_back("env");
    for (const auto& [var, value] : env) argv.push_back(var + "=" + value);
  }
  argv.emplace_back(path);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + EscapeString(name) + "\n"
         "Exec=" + ExecValueForCommand(argv) + "\n"
         "Terminal=false\n";
}

// Goes through the file line by line, trimming each line, so CRLF ends and blanks around "=" do no
// harm. If Exec is repeated within the group, the last one wins.
std::optional<std::string> ExecOfEntry(std::string_view fileText) {
  bool inEntry = false;
  std::optional<std::string> exec;
  size_t start = 0;
  while (start < fileText.size()) {
    size_t end = fileText.find('\n', start);
    // A last line without a line end is still read; start then moves past the size and ends the
    // loop.
    if (end == std::string_view::npos) end = fileText.size();
    std::string_view line = Trim(fileText.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Another group's header switches this off again, so an Exec in an action group is not taken
      // for the program's.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    // The first "=" splits the line, so those in "Exec=env A=1 /opt/p" stay part of the value.
    size_t eq = line.find('=');
    if (inEntry && eq != std::string_view::npos && Trim(line.substr(0, eq)) == "Exec")
      exec = std::string(Trim(line.substr(eq + 1)));
  }
  return exec;
}

}  // namespace kelunord::settings::posix
