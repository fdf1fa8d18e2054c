/*
 * Converts between the text of an export's lines and typed values. ParseData picks the form by its
 * prefix and hands on to Unquote, ParseHex or ParseHexBytes; FormatValue writes the line through
 * Quote, whose escapes Unquote undoes. Failure is nullopt throughout, which RegDocument::Parse
 * turns into an error for the whole file, whereas RegType::Other means readable data of a kind not
 * decoded.
 */
#include "settings/posix/reg_text.h"

#include <cstdint>

#include "platform/case_insensitive.h"
#include "platform/text_codes.h"

namespace kelunord::settings::posix {
namespace {

using platform::AppendUtf8;
using platform::EqualsIgnoringAsciiCase;
using platform::HexDigit;

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegDword = 4;

// Hex digits (1 to maxDigits) as a number; nullopt for anything else.
std::optional<uint32_t> ParseHex(std::string_view s, size_t maxDigits) {
  // The callers' limits of 2 and 8 digits keep the result within a byte and within 32 bits.
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  uint32_t n = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    n = n * 16 + static_cast<uint32_t>(d);
  }
  return n;
}

// The text of a hex(1) or hex(2) value: UTF-16LE up to the first zero.
std::optional<std::string> StringFromHex(std::string_view bytes) {
  // The cut comes after decoding, so a broken pair behind the zero still fails the whole text. 41
  // 00 00 00 gives "A".
  auto text = Utf16LeToUtf8(bytes);
  if (text) text->resize(text->find('\0') == std::string::npos ? text->size() : text->find('\0'));
  return text;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      // Undoubled, the "\n" in C:\new would be read back by Unquote as a line break.
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;  // a line break would end the entry
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// "aa,bb,..." as bytes.
std::optional<std::string> ParseHexBytes(std::string_view s) {
  std::string out;
  s = Trim(s);
  if (s.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    std::string_view token = Trim(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start));
    // "01," is accepted as one byte, but "01,,02" fails, because the empty token in the middle
    // reaches ParseHex.
    if (token.empty() && comma == std::string_view::npos && start > 0) break;  // a trailing comma
    auto b = ParseHex(token, 2);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

// The trimmed views point into the caller's text, which must outlive them. Line ends are taken off
// only on the right.
std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}
std::string_view Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoringAsciiCase(s.substr(0, prefix.size()), prefix);
}

std::optional<std::string> Utf16LeToUtf8(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  auto unit = [&](size_t i) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the
    // higher bits.
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The length is even, so a unit that starts inside the text also ends inside it.
      if (i + 2 >= bytes.size()) return std::nullopt;
      uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i skips the
      // low half.
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::optional<std::string> Unquote(std::string_view s, size_t& used) {
  std::string out;
  // Starts behind the opening quote. For "a\"b"= the result is a"b with used at 6; used is left
  // alone when no closing quote is found.
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      used = i + 1;
      return out;
    }
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: out += '\\'; out += e;
      }
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

std::string FormatValue(std::string_view name, const RegValue& v) {
  std::string line = name.empty() ? "@" : Quote(name);
  line += '=';
  if (v.type == RegType::DWord) {
    static const char* digits = "0123456789abcdef";
    line += "dword:";
    // Highest digit first and always eight of them: 255 becomes dword:000000ff.
    for (int shift = 28; shift >= 0; shift -= 4) line += digits[(v.number >> shift) & 0xF];
  } else {
    line += Quote(v.text);
  }
  return line;
}

std::optional<RegValue> ParseData(std::string_view data) {
  data = Trim(data);
  if (!data.empty() && data.front() == '"') {
    size_t used = 0;
    auto text = Unquote(data, used);
    // Anything but blanks after the closing quote makes the data unreadable.
    if (!text || !Trim(data.substr(used)).empty()) return std::nullopt;
    return RegValue::Text(std::move(*text));
  }
  if (StartsWithIgnoringCase(data, "dword:")) {
    auto n = ParseHex(Trim(data.substr(6)), 8);
    if (!n) return std::nullopt;
    return RegValue::DWord(*n);
  }
  uint32_t type = 3;  // hex: is REG_BINARY
  if (StartsWithIgnoringCase(data, "hex(")) {
    // For "hex(2):" close is 5, so the type is the one character at 4, and 7 characters are
    // removed.
    size_t close = data.find("):");
    if (close == std::string_view::npos) return std::nullopt;
    auto t = ParseHex(data.substr(4, close - 4), 8);
    if (!t) return std::nullopt;
    type = *t;
    data.remove_prefix(close + 2);
  } else if (StartsWithIgnoringCase(data, "hex:")) {
    data.remove_prefix(4);
  } else {
    return std::nullopt;
  }
  auto bytes = ParseHexBytes(data);
  if (!bytes) return std::nullopt;
  // Stays Other when a text does not decode or a hex(4) value is not four bytes long; the entry's
  // raw lines still keep the data.
  RegValue v{RegType::Other, {}, 0};
  if (type == kRegSz || type == kRegExpandSz) {
    if (auto text = StringFromHex(*bytes)) v = {type == kRegSz ? RegType::String : RegType::ExpandString, *text, 0};
  } else if (type == kRegDword && bytes->size() == 4) {
    uint32_t n = 0;
    // Lowest byte first, so the loop runs from the last: 01,02,00,00 gives 0x201, which is 513.
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>((*bytes)[i]);
    v = RegValue::DWord(n);
  }
  return v;
}

}  // namespace kelunord::settings::posix
