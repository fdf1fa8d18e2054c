/*
 * Wraps a non-blocking eventfd: Raise adds to its counter, which makes the handle readable for a
 * waiter, and Clear reads the counter back to zero.
 */
#include "platform/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace kelunord::platform {

WakeSignal::WakeSignal() : handle_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (handle_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeSignal::~WakeSignal() { ::close(static_cast<int>(handle_)); }

void WakeSignal::Raise() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(static_cast<int>(handle_), &one, sizeof one);  // full only when already raised
}

// Raises do not queue: after three, one read takes the counter from 3 to 0.
void WakeSignal::Clear() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t n = ::read(static_cast<int>(handle_), &count, sizeof count);  // EAGAIN: was not raised
}

intptr_t WakeSignal::Handle() const { return handle_; }

}  // namespace kelunord::platform
