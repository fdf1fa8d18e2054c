#pragma once
// File services of the bridge. Names are matched without regard to case, as on
// Windows: a client may write ZAROVI32.CMD where the bridge looks for Zarovi32.cmd.
#include <stdexcept>
#include <string>

namespace kelunord::platform {

// A file could not be opened (missing, locked, or still held open by a writer).
struct FileOpenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A file was opened but reading or writing it failed.
struct FileIoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool FileExists(const std::string& path);

// Deletes a file; false when it does not exist, is read-only, or cannot be removed.
bool DeleteFileAt(const std::string& path);

// Reads a whole file opened shared for reading only: while another process
// still holds it open for writing the open fails (FileOpenError). A writer
// arriving during the read makes the read fail (FileIoError).
std::string ReadFileShared(const std::string& path);

// Reads a whole file with an ordinary open.
std::string ReadFileBytes(const std::string& path);

// Creates or replaces a file with the given bytes. The new content appears at
// once and whole: it is written under a temporary name and renamed into place.
void WriteFileReplacing(const std::string& path, const std::string& bytes);

// Appends bytes, creating the file when missing. Throws on failure.
// ownerAndGroupOnly: a file created here is readable by its owner and group
// only (POSIX mode 0640), for files that hold what clients sent.
void AppendToFile(const std::string& path, const std::string& bytes, bool ownerAndGroupOnly = false);

// The file's last-modification time as a local date-time text at two-second
// precision; empty when the file cannot be examined.
std::string FileModifiedText(const std::string& path);

}  // namespace kelunord::platform
