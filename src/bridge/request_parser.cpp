/*
 * Joins command-file bytes into one text and cuts it at its bars into a number and up to fifteen
 * parameters. ParseRequest converts the number before it stores a parameter, so a bad number
 * throws with the command record unchanged. The strict conversion also reads the sub-codes of
 * legacy requests.
 */
#include "bridge/request_parser.h"

#include <limits>

#include "platform/case_insensitive.h"
#include "platform/text_codes.h"

namespace kelunord::bridge {
namespace {

using platform::HexDigit;

[[noreturn]] void Fail(std::string_view text) {
  throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

int32_t StrToIntStrict(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Nothing left after blanks, sign or prefix, as in "", "-" or "$", is refused rather than read
  // as zero.
  if (i >= text.size()) Fail(text);
  if (hex) {
    uint32_t value = 0;
    int significant = 0;
    for (; i < text.size(); ++i) {
      int d = HexDigit(text[i]);
      if (d < 0) Fail(text);
      // Leading zeros do not use up the eight digits: "$00000000FF" is 255, while "$100000000" has
      // nine and throws.
      if (significant > 0 || d != 0) ++significant;
      if (significant > 8) Fail(text);
      value = (value << 4) | static_cast<uint32_t>(d);
    }
    // Negation wraps in 32 bits, so "-$1" and "$FFFFFFFF" both give -1.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
  }
  int64_t value = 0;
  // The negative side reaches 2147483648, one more than the positive. Testing after each digit
  // throws long before the 64-bit value could overflow.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') Fail(text);
    value = value * 10 + (c - '0');
    if (value > limit) Fail(text);
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string JoinTextLines(std::string_view bytes, std::string_view joiner) {
  std::string out;
  std::string line;
  bool haveLine = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == 26) break;  // Ctrl-Z ends the text
    if (c == '\n') {
      // The joiner goes in front of a line, not behind it, so "a", LF, "b", LF gives no trailing
      // joiner.
      if (haveLine) out += joiner;
      out += line;
      line.clear();
      haveLine = true;
      continue;
    }
    if (c == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) continue;  // lone CR dropped
    if (c == '\r') continue;                                                     // CR of CR LF
    line += c;
  }
  // The last line counts only when it holds something: a file ending in a line
  // break gives the same text as one that does not.
  if (!line.empty()) {
    if (haveLine) out += joiner;
    out += line;
  }
  return out;
}

int ParseRequest(const std::string& text, TComando& cmd) {
  size_t bar = text.find('|');
  // A text without a bar, such as "12", leaves the number empty, and the conversion throws.
  std::string numberText = bar == std::string::npos ? std::string() : text.substr(0, bar);
  cmd.Numero = StrToIntStrict(numberText);
  std::string rest = bar == std::string::npos ? text : text.substr(bar + 1);
  int fields = 0;
  for (int i = 1; i <= kParsedParams && !rest.empty(); ++i) {
    size_t sep = rest.find('|');
    std::string field = sep == std::string::npos ? std::string() : rest.substr(0, sep);
    // "(null)" in any letter case becomes an empty parameter, so later tests for emptiness treat
    // both alike.
    if (platform::EqualsIgnoringAsciiCase(field, "(NULL)")) field.clear();
    cmd.Param(i) = std::move(field);
    if (sep != std::string::npos) rest.erase(0, sep + 1);
    ++fields;
  }
  return fields;
}

}  // namespace kelunord::bridge
