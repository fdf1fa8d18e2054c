/*
 * Reads a SID out of the current process's token as a self-contained byte buffer.
 */
#include "platform/win/token_sid.h"

namespace kelunord::platform::win {

std::vector<BYTE> TokenSid(TOKEN_INFORMATION_CLASS which) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // This first call only learns the size; zero means failure.
  GetTokenInformation(token, which, nullptr, 0, &size);
  std::vector<BYTE> info(size);
  const bool ok = size && GetTokenInformation(token, which, info.data(), size, &size);
  CloseHandle(token);
  if (!ok) return {};
  PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid
                                : reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner;
  // The SID pointer points into info, which is freed on return, so the bytes are copied.
  std::vector<BYTE> copy(GetLengthSid(sid));
  CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
  return copy;
}

}  // namespace kelunord::platform::win
