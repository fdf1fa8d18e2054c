#pragma once
// What the Win32 file functions share: the text of a failed call, and writing
// a whole buffer through a handle.
#include <windows.h>

#include <string>

namespace kelunord::platform::win {

// "cannot open C:\pdv\Status.txt (error 5)".
std::string ErrorText(const std::string& what, const std::string& path, DWORD code);

// Writes every byte, in pieces of at most 1 GiB (WriteFile takes a DWORD
// count); throws FileIoError naming path.
void WriteAll(HANDLE h, const std::string& bytes, const std::string& path);

}  // namespace kelunord::platform::win
