#pragma once
// Reading back a file that this process (or a library it loaded) wrote into a
// directory where other users write too: the driver's return file in the watch
// directory. What lies there under the expected name counts as ours only when
// nobody else can have put it there or changed it.
#include <cstddef>
#include <string>

#include "platform/files.h"

namespace kelunord::platform {

// The entry is an ordinary file but not this process's own: another owner, a
// second name, or (POSIX) writable by the group or by others.
struct NotOwnFile : FileOpenError {
  using FileOpenError::FileOpenError;
};

// Reads the whole file at exactly this name (no case-insensitive look-up),
// opened without following a link and without waiting on a FIFO. Refused:
// anything but an ordinary file (FileNotRegular), a file of another owner, with
// more than one name or writable by others (NotOwnFile; on Windows the owner
// must be this user or the process's default owner, and the access list is
// the one inherited from the directory, so it is not judged), a file over
// `limit` bytes (FileTooLarge). A missing file is FileOpenError.
std::string ReadOwnFile(const std::string& path, size_t limit);

}  // namespace kelunord::platform
