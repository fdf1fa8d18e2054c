#pragma once
// Putting a whole file into place for another process to pick up, taking it
// back while nobody took it yet, and taking it as the one who picks it up.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"

namespace kelunord::platform {

// The identity of the entry at p, not following a link; nullopt when there is none.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& p);

// A file this process published. It is held open for reading (POSIX) while
// this object lives: a file system gives a removed file's number to a new
// file, and only a file still open keeps its number to itself. A read-only
// hold leaves a reader's lease and removal alone.
class OwnFile {
 public:
  OwnFile() = default;
  OwnFile(OwnFile&& other) noexcept;
  OwnFile& operator=(OwnFile&& other) noexcept;
  ~OwnFile();
  const FileIdentity& Identity() const { return identity_; }

 private:
  friend bool PublishFile(const std::filesystem::path&, const std::string&, OwnFile*);
  FileIdentity identity_;
  intptr_t handle_ = -1;
};

// Writes bytes under a temporary name in target's directory, then moves that
// file to target in one step, so a reader sees no file or the whole file.
// Never replaces: returns false, leaving nothing behind, while target exists.
// On success *published (when given) holds the published file.
// Throws FileOpenError / FileIoError (platform/files.h) when writing fails.
bool PublishFile(const std::filesystem::path& target, const std::string& bytes, OwnFile* published = nullptr);

enum class TakeBack {
  Removed,  // the file was still the one published, and is gone unread by anyone after
  Gone,     // no file under the name: someone took it
  NotOwn,   // the name holds another file, which stays as it is
};
// Removes target only when it is the file `own` (still held). The file is first moved to
// a private name, so that no other file can come under the name between the
// check and the removal; a reader that already opened it then finds its own
// removal failing. Throws FileIoError when the move fails otherwise (the file
// held open without sharing on Windows, say): it may or may not be taken.
TakeBack TakeBackFile(const std::filesystem::path& target, const OwnFile& own);

// The taker's side: removes the file at path only while it is still the file
// that was read (`read` held meanwhile), so that what runs is exactly what
// was removed. The file is first moved to a private name: a file that came under
// the name since the read (its client took it back and another client put a
// new request there) goes back where it was, never removed unread. False when
// nothing was removed: no file, a read-only or other file, or no move.
bool TakeFileRead(const std::string& path, const SharedRead& read);

}  // namespace kelunord::platform
