#pragma once
// Finding a directory entry by its name without regard to case, as Windows
// file systems match names, on a file system that does not.
#include <filesystem>
#include <optional>
#include <string>

namespace kelunord::platform {

// The name of the entry of dir that equals name without regard to ASCII case
// (the first one, where several do); nullopt when there is none or dir cannot
// be read. What a lookup answers is true of the directory at that moment.
// The bridge asks twenty times a second for files that are mostly absent,
// so the names of a directory are read once and then kept current, and an
// idle lookup costs the same in a directory of 20,000 files as in an empty one.
std::optional<std::string> FindEntryCaseless(const std::filesystem::path& dir, const std::string& name);

}  // namespace kelunord::platform
