#pragma once
// Text that comes from the machine (settings values, paths, file names) in
// UTF-8, the encoding of the program's own texts and of its messages.
#include <string>
#include <string_view>

namespace kelunord::platform {

// On Windows such text is in the ANSI code page (Windows-1252 on Portuguese
// Windows). Elsewhere it is UTF-8 already; bytes that are not valid UTF-8 are
// read as Windows-1252 (settings and files carried over from Windows).
std::string MachineTextToUtf8(std::string_view text);

}  // namespace kelunord::platform
