#pragma once
// Turning command-file bytes into a request, and a request into TComando.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bridge/TComando.h"

namespace kelunord::bridge {

// A number text that the strict integer conversion does not take.
struct ConversionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Leading blanks, an optional sign, then decimal digits or a hexadecimal
// prefix ($, x, X, 0x, 0X) with at most eight significant hex digits (taken as
// 32 bits). Anything else, or a decimal value outside 32 bits, throws.
int32_t StrToIntStrict(std::string_view text);

// The line rules of a text file: lines end at LF or CR LF, a lone CR is
// dropped, a Ctrl-Z ends the text; lines are joined by `joiner`.
std::string JoinTextLines(std::string_view bytes, std::string_view joiner);

// The request text of a command file: lines joined by CR LF.
inline std::string ToRequestText(std::string_view bytes) { return JoinTextLines(bytes, "\r\n"); }

// Parses "number|P1|P2|..." into cmd (the parameters must already be empty).
// Returns the field count, 0 to 15. Throws ConversionError when the number text
// does not convert; cmd.Numero then keeps its old value.
int ParseRequest(const std::string& text, TComando& cmd);

}  // namespace kelunord::bridge
