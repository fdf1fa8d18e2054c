/*
 * Fills a buffer with random bytes from the system generator, throwing on failure; a size of zero
 * makes no call.
 */
#include "platform/random_name.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace kelunord::platform {

void FillRandom(unsigned char* data, size_t size) {
  if (size != 0 &&
      BCryptGenRandom(nullptr, data, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw std::runtime_error("no random bytes from the system");
}

}  // namespace kelunord::platform
