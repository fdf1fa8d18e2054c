#pragma once
// Writing into a directory that other users write to as well (the watch
// directory): a name there may be a symbolic link, a second name of another
// file, a FIFO or a device that a client put there. Writing through it would
// change a file the writer never meant to touch, so these writers refuse it.
#include <string>

#include "platform/files.h"

namespace kelunord::platform {

// The name is not a plain file of its own: a symbolic link (a reparse point on
// Windows), a FIFO, a device, a directory, or a file with more than one name.
struct NotAPlainFile : FileOpenError {
  using FileOpenError::FileOpenError;
};

// Appends bytes to the file, creating it when missing; never follows a link
// and never blocks on a FIFO. Throws NotAPlainFile, or FileOpenError /
// FileIoError when the write fails.
void AppendToPlainFile(const std::string& path, const std::string& bytes);

// WriteFileReplacing, refused (NotAPlainFile) while the name is anything but a
// plain file or missing. The new file replaces the name, never a link's target,
// and only its writer may write it (POSIX: no group or other write bit).
void ReplacePlainFile(const std::string& path, const std::string& bytes);

}  // namespace kelunord::platform
