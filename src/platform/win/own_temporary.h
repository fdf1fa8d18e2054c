#pragma once
// The temporary files the program writes beside a file it then renames into
// place: ".kelunord-" and six letters or digits, as on Linux, so one rule
// finds those a killed monitor left.
#include <windows.h>

#include <string>

namespace kelunord::platform::win {

// Creates a new temporary file in the directory of `beside` (the directory
// part of that path); returns its handle (GENERIC_READ | GENERIC_WRITE, no
// sharing) and sets `name`. INVALID_HANDLE_VALUE on failure (GetLastError).
HANDLE CreateOwnTemporary(const std::string& beside, std::string& name);

bool IsOwnTemporaryName(const std::string& fileName);

// MoveFileEx replacing `to`, retried briefly while a reader holds the old file.
bool MoveReplacing(const std::string& from, const std::string& to);

}  // namespace kelunord::platform::win
