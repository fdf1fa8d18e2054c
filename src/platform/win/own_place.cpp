#include "platform/own_place.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/private_dir.h"
#include "platform/win/token_sid.h"

namespace kelunord::platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* kAsideMark = ".alheio-";

using win::TokenSid;

struct LocalDeleter {
  void operator()(void* p) const { LocalFree(p); }
};

// Full control for this user and SYSTEM, inherited by what is created
// inside, nothing inherited from above.
std::unique_ptr<void, LocalDeleter> OwnerOnlyDescriptor(std::vector<BYTE>& user) {
  char* text = nullptr;
  if (user.empty() || !ConvertSidToStringSidA(user.data(), &text)) return nullptr;
  const std::string sddl = std::string("O:") + text + "D:P(A;OICI;FA;;;" + text + ")(A;OICI;FA;;;SY)";
  LocalFree(text);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
    return nullptr;
  return std::unique_ptr<void, LocalDeleter>(sd);
}

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// The entry itself, never what a junction or link points at.
HANDLE OpenEntry(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Made by this user, or by this process's default owner (the Administrators
// group for an elevated process).
bool OwnedByUs(HANDLE h, const std::vector<BYTE>& user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS)
    return false;
  std::vector<BYTE> defaultOwner = TokenSid(TokenOwner);
  const bool ours = owner && ((!user.empty() && EqualSid(owner, const_cast<BYTE*>(user.data()))) ||
                              (!defaultOwner.empty() && EqualSid(owner, defaultOwner.data())));
  LocalFree(sd);
  return ours;
}

std::string TimeMark() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames the entry to a fresh "<path>.alheio-<time>[-n]" beside it; the new
// path, empty when it could not be moved.
std::string MoveAside(const std::string& path) {
  const std::string base = path + kAsideMark + TimeMark();
  for (int n = 0; n < 100; ++n) {
    const std::string aside = n ? base + "-" + std::to_string(n) : base;
    if (MoveFileExA(path.c_str(), aside.c_str(), 0)) return aside;  // never replaces
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return {};
  }
  return {};
}

void Notice(const std::string& from, const std::string& to) {
  std::fprintf(stderr, "kelunord-monitor: %s não era do monitor; posto de lado em %s\n", from.c_str(), to.c_str());
}

// A private folder holds this user's plain files and folders alone; an entry
// that another user put there while the folder was open to others (as
// ProgramData's subfolders are by default) is moved aside.
void SweepPrivate(const std::string& dir, const std::vector<BYTE>& user) {
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != ".." && name.find(kAsideMark) == std::string::npos) names.push_back(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  for (const std::string& name : names) {
    const std::string path = dir + "\\" + name;
    bool plain = false;
    {
      Handle entry{OpenEntry(path, READ_CONTROL | FILE_READ_ATTRIBUTES)};
      if (entry.h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) continue;  // gone meanwhile
      BY_HANDLE_FILE_INFORMATION info{};
      plain = entry.h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(entry.h, &info) &&
              !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
              ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks == 1) &&
              OwnedByUs(entry.h, user);
    }
    if (plain) continue;
    const std::string aside = MoveAside(path);
    if (aside.empty()) throw PrivateDirError("não foi possível pôr de lado um arquivo alheio na pasta privada do monitor");
    Notice(path, aside);
  }
}

}  // namespace

// The places a check would guard on Windows are the system's own, writable
// by administrators alone: HKEY_LOCAL_MACHINE, the system directory (the
// driver's INI file), the program's folder (the activity log).
void CheckOwnPlace(const fs::path&, const PlaceRules&) {}

fs::path EnsureOwnDir(const fs::path& dir, DirAccess access) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  std::vector<BYTE> user = TokenSid(TokenUser);
  auto sd = OwnerOnlyDescriptor(user);
  if (!sd) throw PrivateDirError("não foi possível montar o acesso da pasta privada do monitor");
  const std::string path = dir.string();
  fs::path aside;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SECURITY_ATTRIBUTES sa{sizeof sa, access == DirAccess::Private ? sd.get() : nullptr, FALSE};
    if (CreateDirectoryA(path.c_str(), &sa)) return aside;  // new, with the access list above
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      throw PrivateDirError("não foi possível criar a pasta do monitor");
    bool ours = false;
    {
      Handle h{OpenEntry(path, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES)};
      BY_HANDLE_FILE_INFORMATION info{};
      ours = h.h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h.h, &info) &&
             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
             !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && OwnedByUs(h.h, user);
      if (ours && access == DirAccess::Private) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        const bool tightened = GetSecurityDescriptorDacl(sd.get(), &present, &dacl, &defaulted) &&
                               SetSecurityInfo(h.h, SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
        if (!tightened) throw PrivateDirError("não foi possível fechar o acesso à pasta privada do monitor");
      }
    }
    if (ours) {
      if (access == DirAccess::Private) SweepPrivate(path, user);
      return aside;
    }
    const std::string moved = MoveAside(path);
    if (moved.empty()) throw PrivateDirError("a pasta do monitor pertence a outro usuário e não pôde ser posta de lado");
    aside = moved;
    Notice(path, moved);
  }
  throw PrivateDirError("a pasta do monitor é trocada sem parar por outro usuário");
}

fs::path EnsureOwnPrefix() { return {}; }

}  // namespace kelunord::platform
