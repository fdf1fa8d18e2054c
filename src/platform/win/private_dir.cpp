#include "platform/private_dir.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

namespace kelunord::platform {
namespace {

// A SID from the process token (TokenUser or TokenOwner).
std::vector<BYTE> TokenSid(TOKEN_INFORMATION_CLASS which) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, which, nullptr, 0, &size);
  std::vector<BYTE> info(size);
  const bool ok = size && GetTokenInformation(token, which, info.data(), size, &size);
  CloseHandle(token);
  if (!ok) return {};
  PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid
                                : reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner;
  std::vector<BYTE> copy(GetLengthSid(sid));
  CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
  return copy;
}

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

}  // namespace

std::filesystem::path PrivateDataDir(const std::string& name) {
  const char* data = std::getenv("ProgramData");
  const std::filesystem::path dir = std::filesystem::path(data ? data : ".") / "Kelunord" / "VuvAvirer" / name;
  MakePrivateDir(dir);
  return dir;
}

void MakePrivateDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  std::vector<BYTE> user = TokenSid(TokenUser);
  auto sd = OwnerOnlyDescriptor(user);
  if (!sd) throw PrivateDirError("não foi possível montar o acesso da pasta privada do monitor");
  SECURITY_ATTRIBUTES sa{sizeof sa, sd.get(), FALSE};
  const std::string path = dir.string();
  if (CreateDirectoryA(path.c_str(), &sa)) return;  // new, with the access list above
  if (GetLastError() != ERROR_ALREADY_EXISTS)
    throw PrivateDirError("não foi possível criar a pasta privada do monitor");
  // It was there: the entry itself, never what a junction or link points at.
  HANDLE h = CreateFileA(path.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw PrivateDirError("não foi possível abrir a pasta privada do monitor");
  BY_HANDLE_FILE_INFORMATION info{};
  const bool directory = GetFileInformationByHandle(h, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                         !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR current = nullptr;
  bool ours = false;
  if (directory &&
      GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &current) ==
          ERROR_SUCCESS) {
    // Made by this user, or by this process's default owner (the
    // Administrators group for an elevated process).
    std::vector<BYTE> defaultOwner = TokenSid(TokenOwner);
    ours = (owner && EqualSid(owner, user.data())) ||
           (owner && !defaultOwner.empty() && EqualSid(owner, defaultOwner.data()));
  }
  if (current) LocalFree(current);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  const bool tightened = ours && GetSecurityDescriptorDacl(sd.get(), &present, &dacl, &defaulted) &&
                         SetSecurityInfo(h, SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                         nullptr, dacl, nullptr) == ERROR_SUCCESS;
  CloseHandle(h);
  if (!directory) throw PrivateDirError("a pasta privada do monitor não é uma pasta");
  if (!ours) throw PrivateDirError("a pasta privada do monitor pertence a outro usuário");
  if (!tightened) throw PrivateDirError("não foi possível fechar o acesso à pasta privada do monitor");
}

}  // namespace kelunord::platform
