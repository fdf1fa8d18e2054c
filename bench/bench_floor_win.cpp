// The floors of the Windows build's round trips, run under Wine beside it
// (bench/wine.sh): minimal responders that do only what their transport
// cannot avoid, through the same Windows calls a program would use.
//   bench_floor.exe files DIR   wake on the directory's change notification,
//                               read Zarovi32.cmd, delete it, write the reply
//                               under a temporary name and rename it to Status.txt
//   bench_floor.exe http PORT   the HTTP floor (floor_http.cpp)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "floor_http.h"

namespace {

// Answers the command file if it is there.
void ServeIfThere(const std::string& dir) {
  const std::string command = dir + "\\Zarovi32.cmd", tmp = dir + "\\status.tmp", status = dir + "\\Status.txt";
  HANDLE f = CreateFileA(command.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  char request[4096];
  DWORD n = 0;
  ReadFile(f, request, sizeof request, &n, nullptr);
  CloseHandle(f);
  DeleteFileA(command.c_str());
  HANDLE out = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  WriteFile(out, "6,0,0\r\n", 7, &n, nullptr);
  CloseHandle(out);
  MoveFileExA(tmp.c_str(), status.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int ServeFiles(const std::string& dir) {
  HANDLE h = CreateFileA(dir.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (h == INVALID_HANDLE_VALUE || !event) return 1;
  alignas(DWORD) static char changes[16 * 1024];
  OVERLAPPED ov{};
  for (;;) {
    // Armed before looking, so that no rename goes unseen.
    ov = OVERLAPPED{};
    ov.hEvent = event;
    if (!ReadDirectoryChangesW(h, changes, sizeof changes, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &ov, nullptr))
      return 1;
    ServeIfThere(dir);
    WaitForSingleObject(event, INFINITE);
    DWORD n = 0;
    GetOverlappedResult(h, &ov, &n, FALSE);
    ResetEvent(event);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "files")) return ServeFiles(argv[2]);
  if (argc == 3 && !std::strcmp(argv[1], "http")) {
    kelunord::bench::ServeFixedJson(std::atoi(argv[2]));
    return 0;
  }
  std::fprintf(stderr, "usage: bench_floor files DIR | http PORT\n");
  return 2;
}
