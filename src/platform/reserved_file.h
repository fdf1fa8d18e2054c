#pragma once
// A reply file whose room on the disk is taken before the work it answers is
// done: once a request has run, its answer can always be written, also on a
// disk that filled up meanwhile.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelunord::platform {

class ReservedFile {
 public:
  // Creates a temporary file beside path with `room` bytes allocated.
  // Throws FileOpenError or FileIoError (platform/files.h) when the file or
  // its room cannot be had; nothing is left behind then.
  ReservedFile(const std::string& path, size_t room);
  // Removes the temporary file when it was never published.
  ~ReservedFile();
  ReservedFile(const ReservedFile&) = delete;
  ReservedFile& operator=(const ReservedFile&) = delete;

  // Writes bytes into the reserved room and renames the file over path, so a
  // reader sees no file or the whole file. Usable once. Throws FileIoError.
  void Publish(const std::string& bytes);

 private:
  std::string path_;
  std::string temp_;
  intptr_t handle_;
};

// Removes the temporary files that a killed monitor may have left in dir
// (reply files it never published); returns how many it removed.
int RemoveStaleTemporaries(const std::string& dir);

}  // namespace kelunord::platform
