/*
 * Holds a registry export text in memory so that single values can be read and changed while the
 * rest keeps its wording, comments and order. Parse sorts the lines into a head, a list of keys
 * and the entries of each key, storing the raw text beside the decoded value. Find, Set and Remove
 * choose entries by name, and Serialize joins the raw texts again. A change must therefore update
 * raw as well as value, or it would not reach the output.
 */
#include "settings/posix/reg_document.h"

#include <algorithm>
#include <optional>

#include "platform/case_insensitive.h"
#include "settings/posix/reg_text.h"

namespace kelunord::settings::posix {
namespace {

using platform::EqualsIgnoringAsciiCase;

// Both views point into the text given to SplitLines, which must outlive them.
struct Line {
  std::string_view text;  // without its line end
  std::string_view raw;   // with it
};

// "a\r\nb" gives the texts "a" and "b" with the raws "a\r\n" and "b". A final line end opens no
// further empty line, and an empty text gives no lines, which Parse checks before it looks at the
// first.
std::vector<Line> SplitLines(std::string_view s) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < s.size()) {
    size_t nl = s.find('\n', start);
    size_t end = nl == std::string_view::npos ? s.size() : nl + 1;
    std::string_view raw = s.substr(start, end - start);
    std::string_view text = raw;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    lines.push_back({text, raw});
    start = end;
  }
  return lines;
}

constexpr const char* kValueForms =
    "escreva-os como um texto entre aspas, como dword: e até 8 dígitos hexadecimais, ou como hex: e bytes";

// Data as the message shows it: short, on one line.
std::string Shown(std::string_view data) {
  constexpr size_t kMost = 40;
  std::string shown(data.substr(0, kMost));
  return shown + (data.size() > kMost ? "..." : "");
}

bool IsBlankOrComment(std::string_view text) {
  std::string_view t = Trim(text);
  return t.empty() || t.front() == ';';
}

void EnsureLineEnd(std::string& raw, const std::string& eol) {
  if (!raw.empty() && raw.back() != '\n') raw += eol;
}

// Whether the last line of some raw lines is blank.
bool EndsWithBlankLine(std::string_view raw) {
  raw = raw.substr(0, raw.size() - (raw.ends_with('\n') ? 1 : 0));
  size_t nl = raw.rfind('\n');
  return Trim(nl == std::string_view::npos ? raw : raw.substr(nl + 1)).empty();
}

}  // namespace

// "\Software\Kelunord\" becomes "Software\Kelunord": empty parts at either end or between doubled
// backslashes vanish. Letter case is kept, so paths are compared without regard to it.
std::string NormalizeKeyPath(std::string_view path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!out.empty()) out += '\\';
      out += path.substr(start, end - start);
    }
    start = end + 1;
  }
  return out;
}

RegDocument::RegDocument() : head_(std::string(kRegHeader) + "\r\n") {}

RegDocument RegDocument::Parse(std::string_view bytes) {
  std::string decoded;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    auto utf8 = Utf16LeToUtf8(bytes.substr(2));
    if (!utf8) throw RegParseError(1, "texto UTF-16 quebrado");
    decoded = std::move(*utf8);
    // The lines split below are views into decoded from here on; the document copies what it
    // keeps, so nothing points there after the return. Serialize gives such a file back as UTF-8.
    bytes = decoded;
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  }
  std::vector<Line> lines = SplitLines(bytes);
  if (lines.empty() || TrimRight(lines[0].text) != kRegHeader)
    throw RegParseError(1, "a primeira linha não é \"" + std::string(kRegHeader) + "\"");

  RegDocument doc;
  // A raw line two characters longer than its text ended in CR LF, one character longer in LF
  // alone; a first line without a line end counts as CR LF. This choice serves added and rewritten
  // lines, while the others keep the ends they have.
  doc.eol_ = lines[0].raw.size() > lines[0].text.size() + 1 || lines[0].raw.back() != '\n' ? "\r\n" : "\n";
  doc.head_ = lines[0].raw;
  for (size_t i = 1; i < lines.size(); ++i) {
    // Counted from 1, and fixed before continuation lines move i on, so an error in long hex data
    // names the line where the value starts.
    const int number = static_cast<int>(i) + 1;
    std::string_view t = Trim(lines[i].text);
    if (IsBlankOrComment(t)) {
      // Comments and blank lines after a key become entries with isValue false. They keep their
      // place in the output, and searches by name pass over them.
      if (doc.keys_.empty()) doc.head_ += lines[i].raw;
      else doc.keys_.back().entries.push_back({std::string(lines[i].raw), false, {}, {}});
      continue;
    }
    if (t.front() == '[') {
      // A lone "[" fails here too, so the text below has at least two characters and the length
      // passed to substr cannot wrap around.
      if (t.back() != ']') throw RegParseError(number, "uma chave sem o \"]\" que a fecha");
      std::string_view name = Trim(t.substr(1, t.size() - 2));
      if (!name.empty() && name.front() == '-')
        throw RegParseError(number, "a remoção de uma chave (\"[-...]\") não é uma chave guardada");
      std::string path = NormalizeKeyPath(name);
      if (path.empty()) throw RegParseError(number, "uma chave sem nome");
      // A key that appears twice gets two records, which is why lookups and changes go through the
      // whole list instead of stopping at the first match.
      doc.keys_.push_back({path, std::string(lines[i].raw), {}});
      continue;
    }
    if (t.front() != '"' && t.front() != '@')
      throw RegParseError(number, "nem uma chave \"[...]\" nem um valor \"Nome\"=...");
    if (doc.keys_.empty()) throw RegParseError(number, "um valor antes da primeira chave");

    Entry e;
    e.isValue = true;
    e.raw = lines[i].raw;
    // For "@" the name stays empty and one character is skipped, so Find with an empty name
    // reaches that value.
    size_t used = 1;
    if (t.front() == '"') {
      auto name = Unquote(t, used);
      if (!name) throw RegParseError(number, "o nome de um valor sem as aspas que o fecham");
      e.name = std::move(*name);
    }
    std::string_view rest = TrimLeft(t.substr(used));
    if (rest.empty() || rest.front() != '=') throw RegParseError(number, "um valor sem \"=\"");
    std::string data(TrimLeft(rest.substr(1)));
    // Hex data goes on over lines that end in a backslash.
    if (StartsWithIgnoringCase(data, "hex")) {
      // "hex:01,\" followed by "  02" is read as "hex:01,02", while raw collects both lines as
      // written.
      while (!data.empty() && data.back() == '\\') {
        if (++i >= lines.size()) throw RegParseError(number, "dados hex continuados além do fim do arquivo");
        data.pop_back();
        data += Trim(lines[i].text);
        e.raw += lines[i].raw;
      }
    }
    auto value = ParseData(data);
    if (!value)
      throw RegParseError(number, "os dados depois de \"=\" (" + Shown(data) + ") não podem ser lidos; " + kValueForms);
    e.value = std::move(*value);
    doc.keys_.back().entries.push_back(std::move(e));
  }
  return doc;
}

std::string RegDocument::Serialize() const {
  std::string out = head_;
  for (const Key& k : keys_) {
    out += k.raw;
    for (const Entry& e : k.entries) out += e.raw;
  }
  return out;
}

bool RegDocument::HasKey(std::string_view key) const {
  const std::string path = NormalizeKeyPath(key);
  for (const Key& k : keys_)
    if (EqualsIgnoringAsciiCase(k.path, path)) return true;
  return false;
}

RegDocument::Key* RegDocument::FindLastKey(std::string_view key) {
  const std::string path = NormalizeKeyPath(key);
  for (auto it = keys_.rbegin(); it != keys_.rend(); ++it)
    if (EqualsIgnoringAsciiCase(it->path, path)) return &*it;
  return nullptr;
}

// The reference points into head_ or into the vectors, so it must not be used after a key or entry
// has been added.
std::string& RegDocument::LastRaw() {
  if (keys_.empty()) return head_;
  Key& k = keys_.back();
  return k.entries.empty() ? k.raw : k.entries.back().raw;
}

// Does nothing for a key already there in any letter case. A new key is written with a blank line
// of its own after the header, and Set puts values before that line.
void RegDocument::AddKey(std::string_view key) {
  if (HasKey(key)) return;
  std::string& last = LastRaw();
  EnsureLineEnd(last, eol_);
  if (!EndsWithBlankLine(last)) {
    // Keys are set apart by a blank line, as an export writes them.
    if (keys_.empty()) head_ += eol_;
    else keys_.back().entries.push_back({eol_, false, {}, {}});
  }
  std::string path = NormalizeKeyPath(key);
  keys_.push_back({path, "[" + path + "]" + eol_, {{eol_, false, {}, {}}}});
}

std::optional<RegValue> RegDocument::Find(std::string_view key, std::string_view name) const {
  const std::string path = NormalizeKeyPath(key);
  std::optional<RegValue> found;
  for (const Key& k : keys_) {
    if (!EqualsIgnoringAsciiCase(k.path, path)) continue;
    for (const Entry& e : k.entries)
      if (e.isValue && EqualsIgnoringAsciiCase(e.name, name)) found = e.value;  // the last one counts
  }
  return found;
}

// With three entries of the name, earlier starts at 2: the first two are erased and the third is
// rewritten. That is the one Find returns, so the value in force keeps its position among comments
// and neighbours. Hex data that ran over several lines is replaced whole, since raw held them all.
void RegDocument::Set(std::string_view key, std::string_view name, const RegValue& value) {
  // The last entry of that name is rewritten where it stands; earlier ones go.
  const std::string path = NormalizeKeyPath(key);
  auto matches = [&](const Entry& e) { return e.isValue && EqualsIgnoringAsciiCase(e.name, name); };
  size_t count = 0;
  for (const Key& k : keys_)
    if (EqualsIgnoringAsciiCase(k.path, path))
      count += static_cast<size_t>(std::count_if(k.entries.begin(), k.entries.end(), matches));
  if (count > 0) {
    size_t earlier = count - 1;
    for (Key& k : keys_) {
      if (!EqualsIgnoringAsciiCase(k.path, path)) continue;
      for (auto it = k.entries.begin(); it != k.entries.end();) {
        if (!matches(*it)) {
          ++it;
        } else if (earlier > 0) {
          --earlier;
          it = k.entries.erase(it);
        } else {
          std::string spelling = it->name;  // the name keeps the spelling it has
          *it = {FormatValue(spelling, value) + eol_, true, spelling, value};
          return;
        }
      }
    }
  }
  AddKey(key);
  // AddKey has just made sure that the key exists, so the pointer is not null. Of repeated keys
  // the last takes the new value.
  Key& k = *FindLastKey(key);
  // After the key's last value, before the blank line that closes the key.
  size_t at = 0;
  for (size_t i = 0; i < k.entries.size(); ++i)
    if (k.entries[i].isValue) at = i + 1;
  // The line before the new value may be the file's last and lack a line end; without this the two
  // would run together. When the key holds no value yet, that line is the key's header.
  EnsureLineEnd(at == 0 ? k.raw : k.entries[at - 1].raw, eol_);
  k.entries.insert(k.entries.begin() + static_cast<std::ptrdiff_t>(at),
                   Entry{FormatValue(name, value) + eol_, true, std::string(name), value});
}

// Takes out every entry of that name in all records of the key. If one were left behind, Find
// would return an older value instead of none. The key's header and comments stay, even when no
// value remains.
bool RegDocument::Remove(std::string_view key, std::string_view name) {
  const std::string path = NormalizeKeyPath(key);
  bool removed = false;
  for (Key& k : keys_) {
    if (!EqualsIgnoringAsciiCase(k.path, path)) continue;
    std::erase_if(k.entries, [&](const Entry& e) {
      bool match = e.isValue && EqualsIgnoringAsciiCase(e.name, name);
      removed = removed || match;
      return match;
    });
  }
  return removed;
}

}  // namespace kelunord::settings::posix
