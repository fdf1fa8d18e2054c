/*
 * Runs the headless host on the thread that Windows starts for the service and turns its progress
 * into service states. RunAsService blocks in the dispatcher while ServiceMain registers the
 * control handler, installs the ready and stopping hooks and calls RunHeadless. Controls arrive on
 * another thread, so a stop is posted to the host's thread as a message. The exit status returns
 * through a global, since ServiceMain has no result.
 */
#include "app/win/service_main.h"

#include <windows.h>

#include <atomic>
#include <iostream>
#include <string>

#include "app/headless_host.h"
#include "app/service_notify.h"

namespace kelunord::app {
namespace {

const Options* g_options = nullptr;
SERVICE_STATUS_HANDLE g_handle = nullptr;
std::atomic<DWORD> g_hostThread{0};
int g_exitStatus = 0;

void Report(DWORD state, DWORD exitStatus = 0, DWORD waitHintMs = 0) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  // Stop and shutdown are accepted in the RUNNING state only.
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  // Windows reads the service-specific code only beside this error value, so a host status of 3
  // needs both fields.
  status.dwWin32ExitCode = exitStatus == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = exitStatus;
  status.dwWaitHint = waitHintMs;
  static DWORD checkPoint = 0;
  // Must grow from one pending report to the next to show progress, hence the static counter;
  // other states report 0.
  status.dwCheckPoint = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ? ++checkPoint : 0;
  SetServiceStatus(g_handle, &status);
}

void LogEvent(WORD type, const std::string& text) {
  HANDLE source = RegisterEventSourceA(nullptr, kServiceName);
  if (!source) return;
  const char* strings[] = {text.c_str()};
  ReportEventA(source, type, 0, 1, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

// A stop or shutdown: the host's loop takes WM_QUIT as its stop request and
// runs the closing duties. Its thread may not have its message queue yet
// during the first moments: retry for a while.
DWORD WINAPI OnControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(SERVICE_STOP_PENDING, 0, 30000);
      // At most 100 tries 50 ms apart, about 5 s, within the 30 s hint just given.
      for (int i = 0; i < 100 && !PostThreadMessageA(g_hostThread, WM_QUIT, 0, 0); ++i) Sleep(50);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, char**) {
  g_handle = RegisterServiceCtrlHandlerExA(kServiceName, OnControl, nullptr);
  if (!g_handle) return;
  // Set before RUNNING is reported, because OnControl posts to this id.
  g_hostThread = GetCurrentThreadId();
  Report(SERVICE_START_PENDING, 0, 30000);
  SetServiceHooks({[] {
                     Report(SERVICE_RUNNING);
                     LogEvent(EVENTLOG_INFORMATION_TYPE, "Kelunord MONITOR: serviço iniciado");
                   },
                   [] { Report(SERVICE_STOP_PENDING, 0, 30000); }});
  try {
    g_exitStatus = RunHeadless(*g_options);
  } catch (const std::exception& e) {
    LogEvent(EVENTLOG_ERROR_TYPE, std::string("Kelunord MONITOR: ") + e.what());
    g_exitStatus = 1;
  }
  if (g_exitStatus == 0) {
    LogEvent(EVENTLOG_INFORMATION_TYPE, "Kelunord MONITOR: serviço parado");
  } else {
    LogEvent(EVENTLOG_ERROR_TYPE,
             "Kelunord MONITOR: o serviço parou com o código " + std::to_string(g_exitStatus));
  }
  Report(SERVICE_STOPPED, static_cast<DWORD>(g_exitStatus));
}

}  // namespace

int RunAsService(const Options& options) {
  // Only the address is stored, so options must live until the dispatcher returns.
  g_options = &options;
  // The table takes a non-const char*, so the name needs a writable array.
  char name[] = "KelunordMonitor";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherA(table)) {
    std::cerr << "kelunord-monitor: --service is started by the service control manager (error "
              << GetLastError() << ")\n";
    return 1;
  }
  return g_exitStatus;
}

}  // namespace kelunord::app
