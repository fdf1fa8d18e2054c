/*
 * Lays out printer text as lines of at most 48 characters and collects them in order. Widths count
 * characters, not bytes, so client text is converted to UTF-8 before it is measured. Most layout
 * methods pad with blanks and end in Line, which trims and wraps.
 */
#include "simulator/tape.h"

#include "simulator/cp1252.h"

namespace kelunord::simulator {
namespace {

// UTF-8 bytes of the form 10xxxxxx continue a character: "é" is C3 A9, and only C3 is counted.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset after `columns` characters.
size_t OffsetOf(std::string_view s, size_t columns) {
  size_t i = 0;
  while (i < s.size() && columns > 0) {
    ++i;
    while (i < s.size() && IsContinuation(s[i])) ++i;
    --columns;
  }
  return i;
}

std::string Spaces(size_t n) { return std::string(n, ' '); }

}  // namespace

size_t Width(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8)
    if (!IsContinuation(c)) ++n;
  return n;
}

void Tape::Line(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (Width(text) <= kTapeColumns) {
    lines_.emplace_back(text);
    return;
  }
  // Break at the last blank that keeps the line within the width, else hard.
  size_t cut = OffsetOf(text, kTapeColumns);
  // Looks one character past the width, so a word ending exactly in column 48 stays whole when a
  // blank follows. A blank at offset 0 is no use, as it would leave an empty line.
  size_t blank = text.substr(0, cut + 1).find_last_of(' ');
  size_t next = cut;
  if (blank != std::string_view::npos && blank > 0) cut = blank, next = blank + 1;
  lines_.emplace_back(text.substr(0, cut));
  Line(text.substr(next));
}

void Tape::ClientText(std::string_view cp1252) {
  std::string line;
  for (size_t i = 0; i < cp1252.size(); ++i) {
    const char c = cp1252[i];
    // The CR of a CR LF is skipped and its LF ends the line; a lone CR ends a line too.
    if (c == '\r' && i + 1 < cp1252.size() && cp1252[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      Line(Cp1252ToUtf8(line));
      line.clear();
    } else {
      line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  // A final line break adds no empty line: "A\r\nB\n" prints two lines.
  if (!line.empty()) Line(Cp1252ToUtf8(line));
}

void Tape::Center(std::string_view text) {
  const size_t w = Width(text);
  if (w >= kTapeColumns) return Line(text);
  Line(Spaces((kTapeColumns - w) / 2) + std::string(text));
}

void Tape::Columns(std::string_view left, std::string_view right) {
  const size_t used = Width(left) + Width(right);
  // Keeps at least one blank between the two texts. The min below stops the unsigned subtraction
  // from wrapping when the right text exceeds 48.
  if (used + 1 > kTapeColumns) {
    Line(left);
    Line(Spaces(kTapeColumns - std::min(kTapeColumns, Width(right))) + std::string(right));
    return;
  }
  lines_.push_back(std::string(left) + Spaces(kTapeColumns - used) + std::string(right));
}

void Tape::ItemLine(std::string_view left, std::string_view tax, std::string_view right) {
  constexpr size_t kTaxColumn = 24;
  std::string start(left);
  // A left part of 23 characters still fits with one blank; from 24 on it gets its own line, which
  // also keeps the subtraction below from going negative.
  if (Width(left) + 1 > kTaxColumn) {
    Line(left);
    start.clear();
  }
  start += Spaces(kTaxColumn - Width(start));
  start += tax;
  Columns(start, right);
}

void Tape::Rule(char c) { lines_.push_back(std::string(kTapeColumns, c)); }

void Tape::Blank() { lines_.emplace_back(); }

// Takes lines as they are, without wrapping; they must not be this tape's own Lines(), since
// insert cannot copy from the vector it grows.
void Tape::Append(const std::vector<std::string>& lines) { lines_.insert(lines_.end(), lines.begin(), lines.end()); }

std::string Tape::Text() const {
  std::string out;
  for (const auto& l : lines_) out += l + "\n";
  return out;
}

}  // namespace kelunord::simulator
