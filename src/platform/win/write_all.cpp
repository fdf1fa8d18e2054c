/*
 * Formats Win32 errors and writes whole buffers to a handle, advancing by the count each call
 * reports. A buffer of 2.5 GiB goes out as pieces of 1, 1 and 0.5 GiB.
 */
#include "platform/win/write_all.h"

#include <algorithm>

#include "platform/files.h"

namespace kelunord::platform::win {

std::string ErrorText(const std::string& what, const std::string& path, DWORD code) {
  return what + " " + path + " (error " + std::to_string(code) + ")";
}

void WriteAll(HANDLE h, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr))
      throw FileIoError(ErrorText("cannot write", path, GetLastError()));
    done += n;
  }
}

}  // namespace kelunord::platform::win
