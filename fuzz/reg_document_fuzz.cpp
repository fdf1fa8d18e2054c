// The system.reg reader on any bytes: it reads a file or refuses it with
// RegParseError, and what it reads it writes back so that it reads the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/posix/reg_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kelunord::settings::posix::RegDocument;
  using kelunord::settings::posix::RegParseError;
  std::string once;
  try {
    once = RegDocument::Parse(std::string_view(reinterpret_cast<const char*>(data), size)).Serialize();
  } catch (const RegParseError&) {
    return 0;
  }
  // Written back, a document reads again and writes the same text.
  if (RegDocument::Parse(once).Serialize() != once) std::abort();
  return 0;
}
