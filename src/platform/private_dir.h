#pragma once
// A directory of the program's own for working files that no client may
// read, write or swap (the HTTP key store): never the watch directory, which
// every client writes to.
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
// Windows. Made (and checked) as EnsureOwnPrivateDir does; returns its path.
std::filesystem::path PrivateDataDir(const std::string& name);

// Creates the directory for this user alone (POSIX mode 0700; on Windows a
// protected access list for the user and SYSTEM), or takes an existing one of
// this user's and tightens its access to the same. Anything else in its place
// (another user's folder, a link or junction, a file), and any entry in it
// that is not this user's, is moved aside (noted on standard error) and the
// folder is made anew: a client that managed to put its own object there once
// cannot keep the monitor from working. Throws PrivateDirError when the
// folder cannot be had even so.
void EnsureOwnPrivateDir(const std::filesystem::path& dir);

}  // namespace kelunord::platform
