#include "platform/dir_lock.h"

#include <windows.h>

#include "platform/case_insensitive.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace kelunord::platform {
namespace {

std::string LockPath(const std::string& dir) { return dir + "\\" + kMonitorLockFile; }

// Every directory that got a lock file is noted once, a line each (ANSI),
// beside the activity log: the uninstaller's /PURGE removes the lock files
// there. The note only serves that clean-up, so a folder where it cannot be
// written (a program folder closed to this user) does not stop the serving.
void NoteServedDirectory(const std::string& dir) {
  const std::string list = (ActivityLogDir() / kServedDirectoriesFile).string();
  HANDLE h = CreateFileA(list.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string noted;
  char chunk[4096];
  DWORD got = 0;
  while (noted.size() < (1u << 20) && ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) noted.append(chunk, got);
  bool known = false;
  for (size_t at = 0; at < noted.size() && !known;) {
    const size_t end = noted.find_first_of("\r\n", at);
    known = EqualsIgnoringAsciiCase(noted.substr(at, end == std::string::npos ? std::string::npos : end - at), dir);
    at = end == std::string::npos ? noted.size() : noted.find_first_not_of("\r\n", end);
    if (at == std::string::npos) break;
  }
  if (!known) {
    const std::string line = dir + "\r\n";
    DWORD put = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
  }
  CloseHandle(h);
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& dir) : dir_(dir), handle_(-1) {
  const std::string path = LockPath(dir);
  // No sharing at all: while this handle is open every other open fails.
  // A reparse point in the lock file's place is opened itself, then refused.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION)
      throw DirectoryLocked("another process holds " + path);
    throw FileOpenError("cannot open " + path + " (error " + std::to_string(e) + ")");
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    CloseHandle(h);
    throw FileOpenError("not an ordinary file: " + path);
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  NoteServedDirectory(dir);
}

DirectoryLock::~DirectoryLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// A directory holding an open file cannot be removed here, so the lock file
// stays in place while it is held.
bool DirectoryLock::StillInPlace() const { return GetFileAttributesA(LockPath(dir_).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The lock is an open that shares nothing: any other open of the file fails
// while it is held.
std::optional<bool> DirectoryLockHeld(const std::filesystem::path& hostDir) {
  HANDLE h = CreateFileW((hostDir / kMonitorLockFile).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  const DWORD e = GetLastError();
  if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION) return true;
  return std::nullopt;
}

}  // namespace kelunord::platform
