#include "platform/append_log.h"

#include <windows.h>

#include <system_error>

namespace kelunord::platform {
namespace {

[[noreturn]] void Fail(const char* what, DWORD error) {
  throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

bool CutAt(HANDLE file, uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

}  // namespace

AppendLog::AppendLog(const std::filesystem::path& path, uint64_t size) : size_(size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("CreateFile", GetLastError());
  if (!CutAt(file, size)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    Fail("SetEndOfFile", error);
  }
  handle_ = reinterpret_cast<intptr_t>(file);
}

AppendLog::~AppendLog() { CloseHandle(Handle(handle_)); }

uint64_t AppendLog::Append(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at = At(size_ + done);
    DWORD written = 0;
    if (!WriteFile(Handle(handle_), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, &at) ||
        written == 0) {
      const DWORD error = GetLastError();
      CutAt(Handle(handle_), size_);  // a part of a record must not run into the next one
      Fail("WriteFile", error);
    }
    done += written;
  }
  const uint64_t offset = size_;
  size_ += bytes.size();
  return offset;
}

void AppendLog::Flush() {
  if (!FlushFileBuffers(Handle(handle_))) Fail("FlushFileBuffers", GetLastError());
}

std::string AppendLog::ReadAt(uint64_t offset, size_t length) const {
  std::string bytes(length, '\0');
  size_t done = 0;
  while (done < length) {
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), bytes.data() + done, static_cast<DWORD>(length - done), &got, &at) || got == 0)
      break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace kelunord::platform
