// The request parser on any command-file bytes: the text rules, the number
// conversion and the field split never fail except by ConversionError, and
// never fill more than P1 to P15.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bridge/request_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelunord::bridge;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = ToRequestText(bytes);
  TComando cmd;
  try {
    const int fields = ParseRequest(text, cmd);
    if (fields < 0 || fields > 15 || !cmd.P[15].empty()) std::abort();
  } catch (const ConversionError&) {
  }
  try {
    StrToIntStrict(bytes);
  } catch (const ConversionError&) {
  }
  return 0;
}
