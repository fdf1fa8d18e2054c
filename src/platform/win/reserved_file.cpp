#include "platform/reserved_file.h"

#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/win/own_temporary.h"

namespace kelunord::platform {
namespace {

std::string ErrorText(const std::string& what, const std::string& path, DWORD code) {
  return what + " " + path + " (error " + std::to_string(code) + ")";
}

// WriteFile may take less than asked, so the loop moves on by what was written; zero progress
// counts as failure.
bool WriteWhole(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile(h, data, static_cast<DWORD>(size), &n, nullptr) || n == 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

ReservedFile::ReservedFile(const std::string& path, size_t room) : path_(path), handle_(-1) {
  HANDLE h = win::CreateOwnTemporary(path, temp_);
  if (h == INVALID_HANDLE_VALUE) throw FileOpenError(ErrorText("cannot create a file beside", path, GetLastError()));
  // Written, not just sized: a file only extended may stay sparse, and its
  // room would not be taken.
  const std::string zeros(room, '\0');
  if (!WriteWhole(h, zeros.data(), zeros.size()) || !FlushFileBuffers(h)) {
    DWORD e = GetLastError();
    CloseHandle(h);
    DeleteFileA(temp_.c_str());
    if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) throw DiskFullError(ErrorText("no room for", path, e));
    throw FileIoError(ErrorText("no room for", path, e));
  }
  handle_ = reinterpret_cast<intptr_t>(h);
}

ReservedFile::~ReservedFile() {
  if (handle_ == -1) return;
  CloseHandle(AsHandle(handle_));
  DeleteFileA(temp_.c_str());
}

// Works once: handle_ is cleared first, so a second call throws and the destructor leaves the file
// alone, whatever happens below.
void ReservedFile::Publish(const std::string& bytes) {
  if (handle_ == -1) throw FileIoError("reply room already used: " + path_);
  HANDLE h = AsHandle(handle_);
  handle_ = -1;
  LARGE_INTEGER start{}, end{};
  end.QuadPart = static_cast<LONGLONG>(bytes.size());
  // The reply overwrites the zeros from the start and the file is then cut to its length: 4096
  // bytes reserved and a 300-byte reply leave 300.
  const bool written = SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && WriteWhole(h, bytes.data(), bytes.size()) &&
                       SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  // Saved before CloseHandle can change it. The close must precede the move, because the handle
  // was opened without sharing.
  DWORD e = GetLastError();
  CloseHandle(h);
  if (!written || !win::MoveReplacing(temp_, path_)) {
    if (written) e = GetLastError();
    DeleteFileA(temp_.c_str());
    throw FileIoError(ErrorText(written ? "cannot replace" : "cannot write", path_, e));
  }
}

int RemoveStaleTemporaries(const std::string& dir) {
  const std::string base = dir + "\\";
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((base + ".kelunord-*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    if (!win::IsOwnTemporaryName(found.cFileName)) continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    // A temporary still in use is open without sharing, so its deletion fails and it is not
    // counted.
    if (DeleteFileA((base + found.cFileName).c_str())) ++removed;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return removed;
}

}  // namespace kelunord::platform
