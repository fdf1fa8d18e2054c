#pragma once
// File services of the bridge. Names are matched without regard to case, as on
// Windows: a client may write ZAROVI32.CMD where the bridge looks for Zarovi32.cmd.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <memory>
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

// Writing failed because the volume has no room left (ENOSPC; on Windows
// ERROR_DISK_FULL): what a technician can act on, so told apart.
struct DiskFullError : FileIoError {
  using FileIoError::FileIoError;
};

// The entry is not an ordinary file (a symlink, a FIFO, a device, a
// directory): a command file in its place counts as not there.
struct FileNotRegular : FileOpenError {
  using FileOpenError::FileOpenError;
};
// The file is larger than the reader's bound; nothing of it was kept.
struct FileTooLarge : FileIoError {
  FileTooLarge(const std::string& what, uint64_t bytes) : FileIoError(what), size(bytes) {}
  uint64_t size;
};

// True for an ordinary file; a symlink is not followed and counts as absent.
bool FileExists(const std::string& path);

// What tells one version of a file from another without reading it.
struct FileStamp {
  uint64_t id = 0;        // the file itself (inode; creation time on Windows)
  int64_t size = 0;
  int64_t modifiedNs = 0;  // last modification, nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};
// The stamp of an ordinary file (a symlink is not followed); nullopt otherwise.
std::optional<FileStamp> StampOf(const std::string& path);

// How far apart two writes of a file can be and still get the same
// modification time on the volume that holds it: two seconds on FAT, the
// clock tick with which the system stamps files elsewhere.
int64_t ModificationTickNs(const std::string& path);

// Deletes a file; false when it does not exist, is read-only, or cannot be removed.
bool DeleteFileAt(const std::string& path);

// A file whatever its name: the same data under a new name keeps it.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a reader of a file from a client learned besides its bytes.
struct SharedRead {
  std::string bytes;
  // False where the platform could not tell whether a writer still had the
  // file open (on Linux: no lease for a file of another user without
  // CAP_LEASE, or a file system without leases).
  bool writersExcluded = true;
  // The file that was read. While `hold` lives (the file kept open, sharing
  // everything) no other file can be given its identity, so a later look can
  // tell it from a newcomer.
  FileIdentity identity;
  std::shared_ptr<const void> hold;
};

// Reads a whole file opened shared for reading only: while another process
// still holds it open for writing the open fails (FileOpenError). A writer
// arriving during the read makes the read fail (FileIoError). A symlink, FIFO,
// device or directory is never opened and never waited for (FileNotRegular);
// a file over `limit` bytes is not read (FileTooLarge).
SharedRead ReadFileShared(const std::string& path, size_t limit);

// Reads a whole ordinary file with the same refusals as ReadFileShared (no
// symlink, FIFO or device, at most `limit` bytes) but no sharing check.
std::string ReadRegularFile(const std::string& path, size_t limit);

// The last `limit` bytes (all of a shorter file) of an ordinary file, with the
// same refusals as ReadRegularFile (no symlink, FIFO or device): for a file
// that only grows, such as the virtual printer's paper tape.
std::string ReadRegularFileTail(const std::string& path, size_t limit);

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
