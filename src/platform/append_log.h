#pragma once
// One file that only grows at its end, for the idempotency store: a record is
// appended with one write, and one flush makes everything appended so far
// durable, so that requests arriving together share it.
//
// The file is kept longer than what was appended: zeros lie ahead of the end,
// written and flushed once per kAppendLogRoom bytes. A flush then has only the
// new bytes to write, where a file that grows also has its new length to
// commit (on a journaling file system a journal commit, which carries every
// other change made on the disk meanwhile). A zero byte is never part of a
// record: a reader stops at the first one. Without room on the disk for the
// zeros, the file grows with each record instead.
#include <cstdint>
#include <filesystem>
#include <string>

namespace kelunord::platform {

inline constexpr uint64_t kAppendLogRoom = 256 * 1024;

class AppendLog {
 public:
  // Opens (creating when missing) the file and cuts it to `size` bytes:
  // whatever lies beyond was never completely written. Throws std::system_error.
  AppendLog(const std::filesystem::path& path, uint64_t size);
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  // Writes the bytes at the end and returns where they begin. On failure the
  // bytes written are taken back and std::system_error is thrown; the text
  // names the step, never the path.
  uint64_t Append(const std::string& bytes);
  // Flushes everything appended so far to the disk. Throws std::system_error.
  void Flush();
  // `length` bytes from `offset` (fewer when the file is shorter).
  std::string ReadAt(uint64_t offset, size_t length) const;
  // The bytes appended (the file itself may be longer, with zeros).
  uint64_t Size() const { return size_; }

 private:
  // Zeros up to a whole kAppendLogRoom past `end`; false when the disk has
  // no room for them (the file is then as it was).
  bool Reserve(uint64_t end);

  intptr_t handle_;
  uint64_t size_;
  uint64_t end_ = 0;       // the file's length: zeros from size_ to here
  uint64_t retryAt_ = 0;   // after a reservation failed, the next waits until size_ reaches this
};

}  // namespace kelunord::platform
