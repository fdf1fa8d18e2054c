/*
 * Writes the new content to a temporary file beside the target, flushes it, and then moves it over
 * the target, so a failed write leaves the old file untouched.
 */
#include "http/durable_file.h"

#include <windows.h>

#include <system_error>

namespace kelunord::http {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what + " " + path.string());
}

}  // namespace

void WriteFileDurably(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path tmp = path.wstring() + L".tmp";
  // Share mode 0 keeps others from opening the file while it is written; CREATE_ALWAYS empties one
  // left by an earlier attempt.
  HANDLE file = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("CreateFile", tmp);
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok) Fail("WriteFile", tmp);
  // Write-through: the rename is on the disk when the call returns.
  if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Fail("MoveFileEx", path);
}

}  // namespace kelunord::http
