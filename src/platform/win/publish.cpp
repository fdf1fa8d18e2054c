#include "platform/publish.h"

#include <windows.h>

#include <fstream>

#include "platform/files.h"

namespace kelunord::platform {

bool PublishFile(const std::filesystem::path& target, const std::string& bytes) {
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
  // Without MOVEFILE_REPLACE_EXISTING the move fails while target exists.
  if (::MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  DWORD err = ::GetLastError();
  ::DeleteFileW(tmp.c_str());
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
  throw FileIoError("cannot publish " + target.string());
}

}  // namespace kelunord::platform
