/*
 * Appends to or replaces a file only when its path names an ordinary one, and throws before
 * writing otherwise. Appending examines the opened handle, while replacing examines the path's
 * attributes and leaves the writing to WriteFileReplacing.
 */
#include "platform/plain_files.h"

#include <windows.h>

#include "platform/files.h"
#include "platform/win/write_all.h"

namespace kelunord::platform {
namespace {

using win::ErrorText;

// The link test comes first because a junction carries both attributes and should be reported as a
// link.
void RefuseUnlessPlain(DWORD attributes, const std::string& path) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) throw NotAPlainFile("a link, refused: " + path);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw NotAPlainFile("not a plain file, refused: " + path);
}

}  // namespace

// Creates the file when it is missing. With FILE_APPEND_DATA and no FILE_WRITE_DATA, each write
// lands at the current end of the file, even while another process is appending too. The checks
// run on the handle, so the file examined is the file written.
void AppendToPlainFile(const std::string& path, const std::string& bytes) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused.
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw FileOpenError(ErrorText("cannot open", path, GetLastError()));
  // Closes the handle on the throwing paths below as well.
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{h};
  if (GetFileType(h) != FILE_TYPE_DISK) throw NotAPlainFile("not a plain file, refused: " + path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) throw FileOpenError(ErrorText("cannot examine", path, GetLastError()));
  RefuseUnlessPlain(info.dwFileAttributes, path);
  // A second name would let a client aim the append at a file it may not write.
  if (info.nNumberOfLinks > 1) throw NotAPlainFile("a file with several names, refused: " + path);
  win::WriteAll(h, bytes, path);
}

void ReplacePlainFile(const std::string& path, const std::string& bytes) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // The attributes are those of the entry itself, so a link shows up as a link. A missing file or
  // folder passes this check.
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    RefuseUnlessPlain(data.dwFileAttributes, path);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    throw FileOpenError(ErrorText("cannot examine", path, GetLastError()));
  }
  WriteFileReplacing(path, bytes);
}

}  // namespace kelunord::platform
