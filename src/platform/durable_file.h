#pragma once
// Writes that survive a crash or a power cut once they return: the
// idempotency store must know that a request was started before the driver
// is called.
#include <filesystem>
#include <string>
#include <system_error>

namespace kelunord::platform {

// Writes the bytes under a temporary name (path + ".tmp"), flushes them to
// the disk, renames the file into place and flushes the directory entry.
// On failure the temporary is removed and std::system_error is thrown; its
// text names the step that failed, never the path (it may reach a client).
void WriteFileDurably(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kelunord::platform
