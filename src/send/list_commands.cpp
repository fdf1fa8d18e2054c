/*
 * Prints the command table as tab-separated lines, either by current number with the legacy links
 * in brackets, or by legacy number with the commands it leads to. RunList reads the arguments,
 * FilterOf turns TEXT into a number or a word, and one of the two list functions prints the
 * matches and returns how many lines it wrote. That count decides between exit status 0 and 1.
 */
#include "send/list_commands.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string_view>

#include "bridge/legacy_tables.h"
#include "help/command_catalog.h"
#include "send/send_options.h"

namespace kelunord::send {
namespace {

struct ListFilter {
  std::optional<int32_t> number;  // TEXT made only of digits
  std::string word;               // else: part of the function name, any case
};

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// At most nine digits count as a number: 999999999 still fits an int32_t, so stoi cannot overflow.
// Ten digits are searched for as a word, and empty text becomes an empty word, which matches every
// name.
ListFilter FilterOf(const std::string& text) {
  ListFilter f;
  if (!text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    f.number = std::stoi(text);
  else
    f.word = Lower(text);
  return f;
}

bool NameMatches(const ListFilter& f, std::string_view function) {
  return f.word.empty() || Lower(function).find(f.word) != std::string::npos;
}

std::string CommandLine(const help::CommandInfo& c) {
  return std::to_string(c.number) + "\t" + std::string(c.function) + "\t" + help::ArgumentSummary(c);
}

int ListCurrent(const ListFilter& f, std::ostream& out) {
  int shown = 0;
  for (const help::CommandInfo& c : help::Commands()) {
    if (f.number ? c.number != *f.number : !NameMatches(f, c.function)) continue;
    std::string legacy;
    for (const help::LegacyLink& l : help::LegacyLinksOf(c.number))
      legacy += (legacy.empty() ? "\t[" : "; ") + help::LegacyLinkText(l);
    out << CommandLine(c) << legacy << (legacy.empty() ? "" : "]") << "\n";
    ++shown;
  }
  return shown;
}

int ListLegacy(const ListFilter& f, std::ostream& out) {
  int shown = 0;
  for (int32_t n = 0; n <= bridge::legacy::kHighestLegacyNumber; ++n) {
    if (f.number && n != *f.number) continue;
    const std::vector<help::LegacyTarget> targets = help::TargetsOfLegacy(n);
    // A legacy number asked for by itself gets a line even without a target, and counts as shown,
    // so RunList returns 0. In a full or word listing such numbers are passed over.
    if (targets.empty() && f.number) {
      out << n << "\t-> nenhum (resposta de comando não atribuído)\n";
      ++shown;
    }
    for (const help::LegacyTarget& t : targets) {
      const help::CommandInfo* c = help::FindCommand(t.command);
      // A word is looked for in the current command's function name; a number was already matched
      // against the legacy number above.
      if (!c || (!f.number && !NameMatches(f, c->function))) continue;
      out << n;
      if (t.subCode >= 0) out << " (subcódigo " << t.subCode << ")";
      out << "\t-> " << CommandLine(*c) << "\n";
      ++shown;
    }
  }
  return shown;
}

}  // namespace

bool IsListRequest(int argc, char** argv) { return argc > 1 && std::string_view(argv[1]) == "--list"; }

std::string ListUsageText() { return "\n" + OptionLines(OptionGroup::List); }

int RunList(int argc, char** argv, std::ostream& out, std::ostream& err) {
  bool legacy = false;
  std::optional<std::string> text;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // A second --legacy fails both tests and is reported as unexpected.
    if (a == "--legacy" && !legacy) legacy = true;
    else if (!text && (a.empty() || a[0] != '-')) text = a;
    else {
      err << "kelunord-send: unexpected argument to --list: " << a << "\n" << ListUsageText();
      return 2;
    }
  }
  const ListFilter f = FilterOf(text.value_or(""));
  const int shown = legacy ? ListLegacy(f, out) : ListCurrent(f, out);
  if (shown == 0) {
    err << "kelunord-send: no command matches \"" << text.value_or("") << "\"\n";
    return 1;
  }
  return 0;
}

}  // namespace kelunord::send
