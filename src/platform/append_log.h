#pragma once
// One file that only grows at its end, for the idempotency store: a record is
// appended with one write, and one flush makes everything appended so far
// durable, so that requests arriving together share it.
#include <cstdint>
#include <filesystem>
#include <string>

namespace kelunord::platform {

class AppendLog {
 public:
  // Opens (creating when missing) the file and cuts it to `size` bytes:
  // whatever lies beyond was never completely written. Throws std::system_error.
  AppendLog(const std::filesystem::path& path, uint64_t size);
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  // Writes the bytes at the end and returns where they begin. On failure the
  // file is cut back to its former end and std::system_error is thrown; the
  // text names the step, never the path.
  uint64_t Append(const std::string& bytes);
  // Flushes everything appended so far to the disk. Throws std::system_error.
  void Flush();
  // `length` bytes from `offset` (fewer when the file is shorter).
  std::string ReadAt(uint64_t offset, size_t length) const;
  uint64_t Size() const { return size_; }

 private:
  intptr_t handle_;
  uint64_t size_;
};

}  // namespace kelunord::platform
