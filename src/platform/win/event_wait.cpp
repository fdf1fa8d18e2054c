#include "platform/event_wait.h"

#include <windows.h>

#include <system_error>

namespace kelunord::platform {
namespace {

// The console handler runs on a thread of its own; these are what it shares
// with the waiting thread.
HANDLE g_stop = nullptr;      // set: a stop was requested
HANDLE g_finished = nullptr;  // set: the shutdown duties are done

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      SetEvent(g_stop);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: let the shutdown duties finish
      // first (the system allows a few seconds).
      SetEvent(g_stop);
      WaitForSingleObject(g_finished, INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

struct StopRequests::Impl {};

StopRequests::StopRequests() : impl_(std::make_unique<Impl>()) {
  g_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!g_stop || !g_finished)
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's message queue, for WM_QUIT
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
  SetEvent(g_finished);  // a closing console's handler holds the process until now
}

intptr_t StopRequests::WaitHandle() const { return reinterpret_cast<intptr_t>(g_stop); }

int WaitForAny(const std::vector<intptr_t>& handles, int timeoutMs) {
  std::vector<HANDLE> objects;
  for (intptr_t h : handles) objects.push_back(reinterpret_cast<HANDLE>(h));
  const DWORD count = static_cast<DWORD>(objects.size());
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD wait = INFINITE;
    if (timeoutMs >= 0) {
      ULONGLONG spent = GetTickCount64() - start;
      wait = spent >= static_cast<ULONGLONG>(timeoutMs) ? 0 : static_cast<DWORD>(timeoutMs - spent);
    }
    DWORD r = MsgWaitForMultipleObjectsEx(count, objects.data(), wait, QS_ALLPOSTMESSAGE, MWMO_INPUTAVAILABLE);
    if (r < WAIT_OBJECT_0 + count) return static_cast<int>(r - WAIT_OBJECT_0);
    if (r != WAIT_OBJECT_0 + count) return -1;  // timed out (or failed)
    // A posted message: WM_QUIT is a request to stop; the stop handle turns
    // ready and the next round reports it.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_QUIT) DispatchMessageA(&msg);
      else if (g_stop) SetEvent(g_stop);
    }
  }
}

}  // namespace kelunord::platform
