#include "platform/dir_lock.h"

#include <windows.h>

#include "platform/files.h"

namespace kelunord::platform {
namespace {

std::string LockPath(const std::string& dir) { return dir + "\\" + kMonitorLockFile; }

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
}

DirectoryLock::~DirectoryLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// A directory holding an open file cannot be removed here, so the lock file
// stays in place while it is held.
bool DirectoryLock::StillInPlace() const { return GetFileAttributesA(LockPath(dir_).c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace kelunord::platform
