#include "platform/append_log.h"

#include <windows.h>

#include <algorithm>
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

// All of the bytes at `offset`; false with GetLastError() set when not.
bool WriteAllAt(HANDLE file, const char* bytes, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    OVERLAPPED at = At(offset + done);
    DWORD written = 0;
    if (!WriteFile(file, bytes + done, static_cast<DWORD>(length - done), &written, &at) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

AppendLog::AppendLog(const std::filesystem::path& path, uint64_t size) : size_(size), end_(size) {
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
  // The zeros and the file's new length on the disk now, not with a record.
  if (Reserve(size_) && !FlushFileBuffers(file)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    Fail("FlushFileBuffers", error);
  }
}

AppendLog::~AppendLog() { CloseHandle(Handle(handle_)); }

bool AppendLog::Reserve(uint64_t end) {
  const uint64_t target = (end / kAppendLogRoom + 1) * kAppendLogRoom;
  // Written, not only allocated: NTFS would otherwise move the file's valid
  // length with every record.
  static const std::string kZeros(64 * 1024, '\0');
  bool ok = true;
  for (uint64_t at = end_; ok && at < target;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kZeros.size(), target - at));
    ok = WriteAllAt(Handle(handle_), kZeros.data(), n, at);
    at += n;
  }
  if (!ok) {
    // What was written goes back; records are appended to a growing file for
    // a while, and the zeros are tried again later.
    CutAt(Handle(handle_), end_);
    retryAt_ = size_ + kAppendLogRoom;
    return false;
  }
  end_ = target;
  return true;
}

uint64_t AppendLog::Append(const std::string& bytes) {
  if (size_ + bytes.size() > end_ && size_ >= retryAt_) Reserve(size_ + bytes.size());
  if (!WriteAllAt(Handle(handle_), bytes.data(), bytes.size(), size_)) {
    const DWORD error = GetLastError();
    CutAt(Handle(handle_), size_);  // a part of a record must not run into the next one
    end_ = size_;
    Fail("WriteFile", error);
  }
  const uint64_t offset = size_;
  size_ += bytes.size();
  end_ = std::max(end_, size_);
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
