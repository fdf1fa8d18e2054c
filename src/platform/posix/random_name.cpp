/*
 * Fills a buffer from getrandom, which may give fewer bytes than asked, so the loop asks again for
 * the rest.
 */
#include "platform/random_name.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace kelunord::platform {

void FillRandom(unsigned char* data, size_t size) {
  for (size_t got = 0; got < size;) {
    // Flags 0: waits until the kernel's source is seeded.
    const ssize_t n = ::getrandom(data + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no random bytes from the system");
    got += static_cast<size_t>(n);
  }
}

}  // namespace kelunord::platform
