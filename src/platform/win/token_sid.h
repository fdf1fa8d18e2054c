#pragma once
// Who this process is, as the access checks of its own files and folders ask.
#include <windows.h>

#include <vector>

namespace kelunord::platform::win {

// A copy of a SID from the process token (TokenUser or TokenOwner, the
// default owner of what the process creates); empty on failure.
std::vector<BYTE> TokenSid(TOKEN_INFORMATION_CLASS which);

}  // namespace kelunord::platform::win
