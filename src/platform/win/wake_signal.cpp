/*
 * Wraps a manual-reset event, initially unset: once raised it stays so until Clear, and a Raise
 * that comes before the wait is not lost.
 */
#include "platform/wake_signal.h"

#include <windows.h>

#include <system_error>

namespace kelunord::platform {

WakeSignal::WakeSignal() : handle_(reinterpret_cast<intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {
  if (!handle_) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
}

WakeSignal::~WakeSignal() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

void WakeSignal::Raise() { SetEvent(reinterpret_cast<HANDLE>(handle_)); }

void WakeSignal::Clear() { ResetEvent(reinterpret_cast<HANDLE>(handle_)); }

// The object keeps ownership; callers may wait on it but must not close it.
intptr_t WakeSignal::Handle() const { return handle_; }

}  // namespace kelunord::platform
