/*
 * Takes an exclusive lock on a plain file without waiting and ties it to an object whose
 * destructor releases it. TryTake opens or creates the file, refuses what is not a plain disk
 * file, then locks; nullptr means that another handle has the lock, while other failures throw.
 */
#include "platform/advisory_lock.h"

#include <windows.h>

#include "platform/files.h"

namespace kelunord::platform {

std::unique_ptr<AdvisoryLock> AdvisoryLock::TryTake(const std::filesystem::path& file) {
  // The link itself is opened (and refused); every sharing allowed, so that
  // holding the file open keeps nobody from opening it to wait for the lock.
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw FileOpenError("cannot open " + file.string() + " (error " + std::to_string(::GetLastError()) + ")");
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    ::CloseHandle(h);
    throw FileOpenError("not a plain file, refused: " + file.string());
  }
  // Zeroed, so the lock covers one byte at offset 0; a range may lie past the end, so an empty
  // file can be locked too.
  OVERLAPPED at{};
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    // Kept before CloseHandle, which may change the last error.
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return nullptr;
    throw FileOpenError("cannot lock " + file.string() + " (error " + std::to_string(err) + ")");
  }
  return std::unique_ptr<AdvisoryLock>(new AdvisoryLock(reinterpret_cast<intptr_t>(h)));
}

AdvisoryLock::~AdvisoryLock() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // Must name the same range as the lock: offset 0, one byte.
  OVERLAPPED at{};
  ::UnlockFileEx(h, 0, 1, 0, &at);
  ::CloseHandle(h);
}

}  // namespace kelunord::platform
