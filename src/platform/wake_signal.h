#pragma once
// A handle that the bridge's thread waits on beside its others (see
// platform::WaitForAny): raised by another thread, cleared by the waiter.
#include <cstdint>

namespace kelunord::platform {

class WakeSignal {
 public:
  WakeSignal();  // throws std::system_error
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Raise();
  void Clear();
  intptr_t Handle() const;  // an eventfd (POSIX) or a manual-reset event (Windows)

 private:
  intptr_t handle_;
};

}  // namespace kelunord::platform
