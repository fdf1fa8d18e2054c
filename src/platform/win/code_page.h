#pragma once
// Text from one Windows code page into another (through UTF-16), for the
// Windows side of the platform layer and for the Win32 windows.
#include <windows.h>

#include <string>
#include <string_view>

namespace kelunord::platform {

// `text` in code page `to`. A text that is not valid in `from` (with
// MB_ERR_INVALID_CHARS in fromFlags) comes back unchanged.
std::string ConvertCodePage(std::string_view text, UINT from, UINT to, DWORD fromFlags = 0);

}  // namespace kelunord::platform
