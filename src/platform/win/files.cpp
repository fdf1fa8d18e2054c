#include "platform/files.h"

#include <windows.h>

#include <cstdio>
#include <limits>
#include <string>

#include "platform/win/own_temporary.h"
#include "platform/win/write_all.h"

namespace kelunord::platform {
namespace {

using win::ErrorText;
using win::WriteAll;

struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// Reads to the end, refusing more than limit bytes (the file may grow while read).
std::string ReadAll(HANDLE h, const std::string& path, size_t limit) {
  std::string data;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) throw FileIoError(ErrorText("cannot read", path, GetLastError()));
    if (n == 0) break;
    if (data.size() + n > limit)
      throw FileTooLarge("larger than " + std::to_string(limit) + " bytes: " + path, data.size() + n);
    data.append(buf, n);
  }
  return data;
}

constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

// Opens an ordinary file for reading, never through a reparse point (a
// symlink or junction a client put there): the point itself is opened and
// refused, as are devices and directories.
HANDLE OpenRegular(const std::string& path, DWORD share, size_t limit) {
  const DWORD attr = GetFileAttributesA(path.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & kNotOrdinary)) throw FileNotRegular("not an ordinary file: " + path);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw FileOpenError(ErrorText("cannot open", path, GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & kNotOrdinary)) {
    CloseHandle(h);
    throw FileNotRegular("not an ordinary file: " + path);
  }
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) {
    CloseHandle(h);
    throw FileTooLarge("larger than " + std::to_string(limit) + " bytes: " + path, size);
  }
  return h;
}

int64_t NanosecondsSinceEpoch(const FILETIME& t) {
  const int64_t ticks = (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;  // 100 ns since 1601
  return (ticks - 116444736000000000LL) * 100;
}

}  // namespace

// A client that still holds the old reply open (without delete sharing) keeps
// it from being replaced; such a hold lasts moments, so try again briefly.
bool win::MoveReplacing(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DWORD e = GetLastError();
    if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) || attempt == 50) return false;
    Sleep(10);
  }
}

using win::MoveReplacing;

bool FileExists(const std::string& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & kNotOrdinary);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) || (data.dwFileAttributes & kNotOrdinary))
    return std::nullopt;
  return FileStamp{static_cast<uint64_t>(NanosecondsSinceEpoch(data.ftCreationTime)),
                   static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow),
                   NanosecondsSinceEpoch(data.ftLastWriteTime)};
}

int64_t ModificationTickNs(const std::string& path) {
  char volume[MAX_PATH + 1] = {};
  char fileSystem[MAX_PATH + 1] = {};
  if (GetVolumePathNameA(path.c_str(), volume, sizeof volume) &&
      GetVolumeInformationA(volume, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, sizeof fileSystem) &&
      std::string(fileSystem).rfind("FAT", 0) == 0)
    return 2'000'000'000;  // FAT and FAT32 keep even seconds
  // Elsewhere files are stamped from the system's clock, ticking every 15.6 ms.
  return 40'000'000;
}

bool DeleteFileAt(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

SharedRead ReadFileShared(const std::string& path, size_t limit) {
  // Shared for reading only: while a client still holds the file open for
  // writing, the open fails with a sharing violation, and while it is open
  // here nobody can start writing it.
  Handle f(OpenRegular(path, FILE_SHARE_READ, limit));
  SharedRead result;
  result.bytes = ReadAll(f.h, path, limit);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(f.h, &info)) throw FileIoError(ErrorText("cannot examine", path, GetLastError()));
  result.identity = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  // A second handle, for the attributes only and sharing everything (no
  // client and no move is kept out by it), holds the file: a file system
  // whose numbers carry no sequence number of their own gives the number to
  // no newcomer while it is open.
  HANDLE held = ReOpenFile(f.h, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (held != INVALID_HANDLE_VALUE)
    result.hold = std::shared_ptr<const void>(held, [](const void* h) { CloseHandle(const_cast<void*>(h)); });
  return result;
}

std::string ReadRegularFile(const std::string& path, size_t limit) {
  Handle f(OpenRegular(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, limit));
  return ReadAll(f.h, path, limit);
}

std::string ReadRegularFileTail(const std::string& path, size_t limit) {
  Handle f(OpenRegular(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, std::numeric_limits<size_t>::max()));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.h, &size)) throw FileIoError(ErrorText("cannot examine", path, GetLastError()));
  if (static_cast<uint64_t>(size.QuadPart) > limit) {
    LARGE_INTEGER at{};
    at.QuadPart = size.QuadPart - static_cast<LONGLONG>(limit);
    if (!SetFilePointerEx(f.h, at, nullptr, FILE_BEGIN)) throw FileIoError(ErrorText("cannot seek", path, GetLastError()));
  }
  std::string data = ReadAll(f.h, path, limit + (size_t{1} << 20));
  if (data.size() > limit) data.erase(0, data.size() - limit);  // it grew meanwhile
  return data;
}

std::string ReadFileBytes(const std::string& path) {
  Handle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) throw FileOpenError(ErrorText("cannot open", path, GetLastError()));
  return ReadAll(f.h, path, std::string().max_size());
}

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
  std::string tmp;
  {
    Handle f(win::CreateOwnTemporary(path, tmp));
    if (!f.ok()) throw FileOpenError(ErrorText("cannot create a file beside", path, GetLastError()));
    try {
      WriteAll(f.h, bytes, path);
    } catch (...) {
      CloseHandle(f.h);
      f.h = INVALID_HANDLE_VALUE;
      DeleteFileA(tmp.c_str());
      throw;
    }
  }
  if (!MoveReplacing(tmp, path)) {
    DWORD e = GetLastError();
    DeleteFileA(tmp.c_str());
    throw FileIoError(ErrorText("cannot replace", path, e));
  }
}

void AppendToFile(const std::string& path, const std::string& bytes, bool) {
  Handle f(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) throw FileOpenError(ErrorText("cannot open", path, GetLastError()));
  WriteAll(f.h, bytes, path);
}

std::string FileModifiedText(const std::string& path) {
  Handle f(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  FILETIME written{}, local{};
  SYSTEMTIME st{};
  if (!f.ok() || !GetFileTime(f.h, nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
      !FileTimeToSystemTime(&local, &st))
    return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04u %02u:%02u:%02u", st.wDay, st.wMonth, st.wYear, st.wHour,
                st.wMinute, st.wSecond - st.wSecond % 2u);  // FAT's two-second precision
  return buf;
}

}  // namespace kelunord::platform
