/*
 * Names the program that listens on a TCP port, for example "srv.exe (PID 4321)". The port is
 * first looked up in the system's listener tables to get a process id, then that process is asked
 * for its image path, of which the last part is kept.
 */
#include "platform/port_owner.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <vector>

namespace kelunord::platform {
namespace {

// The process listening on the port (IPv4 or IPv6), 0 when none is listed.
DWORD ListeningProcess(uint16_t port) {
  // IPv4 is searched first, so its listener wins when both families have one on the port. A family
  // whose table cannot be read is skipped and the other may still answer.
  for (ULONG family : {AF_INET, AF_INET6}) {
    ULONG size = 0;
    // With no buffer this call only reports the size needed.
    GetExtendedTcpTable(nullptr, &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
    std::vector<unsigned char> buffer(size);
    if (size == 0 ||
        GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0) != NO_ERROR)
      continue;
    if (family == AF_INET) {
      // The port sits in network byte order in the low 16 bits: 9100 (0x238C) reads as 0x8C23
      // until ntohs swaps it.
      const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
      for (DWORD i = 0; i < table->dwNumEntries; ++i)
        if (ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port) return table->table[i].dwOwningPid;
    } else {
      const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(buffer.data());
      for (DWORD i = 0; i < table->dwNumEntries; ++i)
        if (ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port) return table->table[i].dwOwningPid;
    }
  }
  return 0;
}

std::string Utf8(const wchar_t* text, int length) {
  // The first call measures and the second converts. The explicit length means no terminating zero
  // is counted; a failed conversion gives an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::string ListeningProgram(uint16_t port) {
  const DWORD pid = ListeningProcess(port);
  if (pid == 0) return {};
  // Stays "?" when the process cannot be opened or queried, so the caller still gets the PID.
  std::string name = "?";
  if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, path, &length)) {
      const wchar_t* base = path;
      for (DWORD i = 0; i < length; ++i)
        if (path[i] == L'\\') base = path + i + 1;
      // The length excludes the terminating zero: "C:\pdv\srv.exe" has 14 characters and its base
      // starts at 7, leaving 7.
      name = Utf8(base, static_cast<int>(length - (base - path)));
    }
    CloseHandle(process);
  }
  return name + " (PID " + std::to_string(pid) + ")";
}

}  // namespace kelunord::platform
