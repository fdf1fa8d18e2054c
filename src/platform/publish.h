#pragma once
// Putting a whole file into place for another process to pick up.
#include <filesystem>
#include <string>

namespace kelunord::platform {

// Writes bytes under a temporary name in target's directory, then moves that
// file to target in one step, so a reader sees no file or the whole file.
// Never replaces: returns false, leaving nothing behind, while target exists.
// Throws FileOpenError / FileIoError (platform/files.h) when writing fails.
bool PublishFile(const std::filesystem::path& target, const std::string& bytes);

}  // namespace kelunord::platform
