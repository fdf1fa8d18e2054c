/*
 * Wraps text word by word: a full line moves to out, and the next starts with blanks up to the
 * column.
 */
#include "platform/text_columns.h"

#include <algorithm>

namespace kelunord::platform {

std::string ColumnEntry(std::string_view name, std::string_view text, size_t column, size_t width) {
  std::string out, line = "  " + std::string(name);
  line.resize(std::max(line.size() + 1, column), ' ');
  while (!text.empty()) {
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // A line with only its indent is not broken, so an overlong word still goes out whole.
    if (line.size() > column && line.size() + word.size() > width) {
      line.back() = '\n';
      out += line;
      line.assign(column, ' ');
    }
    line += std::string(word) + " ";
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  line.pop_back();
  return out + line + "\n";
}

}  // namespace kelunord::platform
