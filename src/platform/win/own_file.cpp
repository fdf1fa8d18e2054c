#include "platform/own_file.h"

#include <windows.h>
#include <aclapi.h>

#include <vector>

#include "platform/win/token_sid.h"
#include "platform/win/write_all.h"

namespace kelunord::platform {
namespace {

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

using win::TokenSid;

// Owned by this user, or by the process's default owner (the Administrators
// group for an elevated process), which is who owns what this process creates.
bool OwnedByThisProcess(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS)
    return false;
  bool ours = false;
  for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
    std::vector<BYTE> sid = TokenSid(which);
    if (owner && !sid.empty() && EqualSid(owner, sid.data())) ours = true;
  }
  LocalFree(sd);
  return ours;
}

constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

}  // namespace

std::string ReadOwnFile(const std::string& path, size_t limit) {
  // The reparse point itself is opened, never what it points at; while it is
  // open nobody else may write it or rename it away.
  Handle f{CreateFileA(path.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    throw FileOpenError(win::ErrorText("cannot open", path, e));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(f.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(f.h, &info) ||
      (info.dwFileAttributes & kNotOrdinary))
    throw FileNotRegular("not an ordinary file: " + path);
  if (!OwnedByThisProcess(f.h)) throw NotOwnFile("owned by another user: " + path);
  if (info.nNumberOfLinks != 1) throw NotOwnFile("a file with several names: " + path);
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) throw FileTooLarge("larger than " + std::to_string(limit) + " bytes: " + path, size);
  std::string data;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(f.h, buf, sizeof buf, &n, nullptr))
      throw FileIoError(win::ErrorText("cannot read", path, GetLastError()));
    if (n == 0) break;
    if (data.size() + n > limit)
      throw FileTooLarge("larger than " + std::to_string(limit) + " bytes: " + path, data.size() + n);
    data.append(buf, n);
  }
  return data;
}

}  // namespace kelunord::platform
