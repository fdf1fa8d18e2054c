#pragma once
// The paper tape: 48 columns of UTF-8 text, built line by line while a
// command runs and appended to the tape file once the command succeeded.
#include <string>
#include <string_view>
#include <vector>

namespace kelunord::simulator {

inline constexpr size_t kTapeColumns = 48;

// Characters (code points) of a UTF-8 text.
size_t Width(std::string_view utf8);

class Tape {
 public:
  // A line of the printer's own (UTF-8) text, wrapped at 48 columns.
  void Line(std::string_view utf8);
  // Text that a client sent (Windows-1252): CR LF and LF start new lines,
  // other control characters print as blanks, long lines wrap.
  void ClientText(std::string_view cp1252);
  void Center(std::string_view utf8);
  // Left text and right text at the two margins; on two lines when they do not fit.
  void Columns(std::string_view left, std::string_view right);
  // An item line: left part, tax code from column 25, value at the right margin.
  void ItemLine(std::string_view left, std::string_view tax, std::string_view right);
  void Rule(char c = '-');
  void Blank();
  void Append(const std::vector<std::string>& lines);

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Empty() const { return lines_.empty(); }
  // Every line followed by "\n".
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace kelunord::simulator
