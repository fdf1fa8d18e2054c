#pragma once
// Writes that survive a crash or a power cut once they return: the
// idempotency store must know that a request was started before the driver
// is called.
#include <filesystem>
#include <string>

namespace kelunord::http {

// Writes the bytes under a temporary name, flushes them to the disk, renames
// the file into place and flushes the directory entry. Throws
// std::system_error.
void WriteFileDurably(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kelunord::http
