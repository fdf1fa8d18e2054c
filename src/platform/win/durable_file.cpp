/*
 * Writes the bytes to a .tmp file beside the target, flushes it to disk and only then renames it
 * over the target, so a failure before the rename leaves the old content whole.
 */
#include "platform/durable_file.h"

#include <windows.h>

namespace kelunord::platform {
namespace {

[[noreturn]] void Fail(const char* what, DWORD error) {
  throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

}  // namespace

void WriteFileDurably(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path tmp = path.wstring() + L".tmp";
  // Sharing 0 makes a second writer of the same path fail here while the first still writes; a
  // leftover .tmp is overwritten.
  HANDLE file = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("CreateFile", GetLastError());
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && FlushFileBuffers(file);
  // Taken before CloseHandle can change it.
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  const char* failed = ok ? nullptr : "WriteFile";
  // Write-through: the rename is on the disk when the call returns.
  if (!failed && !MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    failed = "MoveFileEx";
  }
  if (failed) {
    DeleteFileW(tmp.c_str());
    Fail(failed, error);
  }
}

}  // namespace kelunord::platform
