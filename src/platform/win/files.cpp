#include "platform/files.h"

#include <windows.h>

#include <cstdio>

namespace kelunord::platform {
namespace {

std::string ErrorText(const std::string& what, const std::string& path, DWORD code) {
  return what + " " + path + " (error " + std::to_string(code) + ")";
}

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

std::string ReadAll(HANDLE h, const std::string& path) {
  std::string data;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) throw FileIoError(ErrorText("cannot read", path, GetLastError()));
    if (n == 0) break;
    data.append(buf, n);
  }
  return data;
}

void WriteAll(HANDLE h, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr))
      throw FileIoError(ErrorText("cannot write", path, GetLastError()));
    done += n;
  }
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash + 1);
}

// A client that still holds the old reply open (without delete sharing) keeps
// it from being replaced; such a hold lasts moments, so try again briefly.
bool MoveReplacing(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DWORD e = GetLastError();
    if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) || attempt == 50) return false;
    Sleep(10);
  }
}

}  // namespace

bool FileExists(const std::string& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFileAt(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::string ReadFileShared(const std::string& path) {
  // Shared for reading only: while a client still holds the file open for
  // writing, the open fails with a sharing violation, and while it is open
  // here nobody can start writing it.
  Handle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr));
  if (!f.ok()) throw FileOpenError(ErrorText("cannot open", path, GetLastError()));
  return ReadAll(f.h, path);
}

std::string ReadFileBytes(const std::string& path) {
  Handle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) throw FileOpenError(ErrorText("cannot open", path, GetLastError()));
  return ReadAll(f.h, path);
}

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
  char tmp[MAX_PATH + 1] = {};
  if (!GetTempFileNameA(DirectoryOf(path).c_str(), "kel", 0, tmp))
    throw FileOpenError(ErrorText("cannot create a file beside", path, GetLastError()));
  try {
    Handle f(CreateFileA(tmp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) throw FileOpenError(ErrorText("cannot create", tmp, GetLastError()));
    WriteAll(f.h, bytes, path);
  } catch (...) {
    DeleteFileA(tmp);
    throw;
  }
  if (!MoveReplacing(tmp, path)) {
    DWORD e = GetLastError();
    DeleteFileA(tmp);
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
