#pragma once
// A directory of the program's own for working files that no client may
// read, write or swap (the HTTP return file): never the watch directory,
// which every client writes to.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelunord::platform {

// The directory could not be had as a private one. The text names no path:
// it may reach a client.
struct PrivateDirError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// <prefix>/<name> on Linux; %ProgramData%\Kelunord\VuvAvirer\<name> on
// Windows. Made (and checked) as MakePrivateDir does; returns its path.
std::filesystem::path PrivateDataDir(const std::string& name);

// Creates the directory for this user alone (POSIX mode 0700; on Windows a
// protected access list for the user and SYSTEM), or takes an existing one
// only when it is a real directory (not a link, a junction or a file) that
// this user owns, and tightens its access to the same. Throws
// PrivateDirError otherwise.
void MakePrivateDir(const std::filesystem::path& dir);

}  // namespace kelunord::platform
