#include "platform/publish.h"

#include <windows.h>

#include <atomic>
#include <fstream>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/random_name.h"

namespace kelunord::platform {

namespace {

std::string ErrorText(const std::string& what, const std::filesystem::path& p, DWORD code) {
  return what + " " + p.string() + " (error " + std::to_string(code) + ")";
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& p) {
  // Attributes only: no sharing conflict with a reader that opens the file
  // shared for reading only, and a link is examined itself.
  HANDLE h = ::CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// NTFS file numbers carry a sequence number that changes when a number is
// given again, so the identity alone stays this file's: nothing is held.
OwnFile::OwnFile(OwnFile&& other) noexcept : identity_(other.identity_), handle_(other.handle_) {}
OwnFile& OwnFile::operator=(OwnFile&& other) noexcept {
  identity_ = other.identity_;
  return *this;
}
OwnFile::~OwnFile() = default;

bool PublishFile(const std::filesystem::path& target, const std::string& bytes, OwnFile* published) {
  std::filesystem::path tmp = target;
  tmp += L".kelunord-send-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw FileOpenError("cannot create " + tmp.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      ::DeleteFileW(tmp.c_str());
      throw FileIoError("cannot write " + tmp.string());
    }
  }
  const std::optional<FileIdentity> identity = IdentityOf(tmp);  // a name of this process alone
  // Without MOVEFILE_REPLACE_EXISTING the move fails while target exists.
  if (identity && ::MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    if (published) {
      OwnFile own;
      own.identity_ = *identity;
      *published = std::move(own);
    }
    return true;
  }
  DWORD err = identity ? ::GetLastError() : ERROR_INVALID_HANDLE;
  ::DeleteFileW(tmp.c_str());
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
  throw FileIoError(ErrorText("cannot publish", target, err));
}

TakeBack TakeBackFile(const std::filesystem::path& target, const OwnFile& ownFile) {
  const FileIdentity& own = ownFile.Identity();
  auto there = IdentityOf(target);
  if (!there) return TakeBack::Gone;
  if (*there != own) return TakeBack::NotOwn;
  static std::atomic<unsigned> serial{0};
  std::filesystem::path aside = target.parent_path();
  aside /= L".kelunord-send-back-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(serial++);
  // A reader holding the file open shared for reading only makes the move fail.
  if (!::MoveFileExW(target.c_str(), aside.c_str(), 0)) {
    DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return TakeBack::Gone;
    throw FileIoError(ErrorText("cannot take back", target, err));
  }
  if (IdentityOf(aside) == own) {
    ::DeleteFileW(aside.c_str());
    return TakeBack::Removed;
  }
  if (!::MoveFileExW(aside.c_str(), target.c_str(), 0))
    throw FileIoError(ErrorText("cannot put back another client's request " + aside.string() + " as", target,
                                ::GetLastError()));
  return TakeBack::NotOwn;
}

bool TakeFileRead(const std::string& path, const SharedRead& read) {
  const DWORD attr = ::GetFileAttributesA(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES ||
      (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)))
    return false;
  const size_t slash = path.find_last_of("\\/");
  const std::string aside = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                            ".kelunord-taken-" + RandomHex(16);
  // Fails while a client still holds the file open without sharing its removal.
  if (!::MoveFileExA(path.c_str(), aside.c_str(), 0)) return false;
  if (IdentityOf(ToHostPath(aside)) == read.identity) return ::DeleteFileA(aside.c_str()) != 0;
  // Another file came under the name: back it goes (no replacing), unless
  // yet another is there now.
  ::MoveFileExA(aside.c_str(), path.c_str(), 0);
  return false;
}

}  // namespace kelunord::platform
