/*
 * Turns bytes from FillRandom into hex text, two digits a byte.
 */
#include "platform/random_name.h"

#include <vector>

namespace kelunord::platform {

std::string RandomHex(size_t digits) {
  // Rounded up: 5 digits take 3 bytes, and resize drops the sixth digit.
  std::vector<unsigned char> bytes((digits + 1) / 2);
  FillRandom(bytes.data(), bytes.size());
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  out.resize(digits);
  return out;
}

}  // namespace kelunord::platform
