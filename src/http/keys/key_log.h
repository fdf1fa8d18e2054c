#pragma once
// The idempotency store on the disk: one append-only log (keys.log), a JSON
// line per step of a key (started, done, released) and the "call" lines that
// keep the order of calls to the printer. A line cut short by a crash was
// never flushed, so what it says never happened: reading stops there.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/append_log.h"

namespace kelunord::http {

inline constexpr const char* kKeyLogName = "keys.log";

struct RecordedReply {
  int code = 0;
  std::string body;
};

// One line of the log as read back. Fields the line lacks keep these values.
struct KeyLine {
  enum class Kind { Started, Done, Released, Call, Other } kind = Kind::Other;
  std::string key;         // empty on a call line
  std::string body;        // the request body's digest
  int32_t number = -1;     // the command
  bool hasCreated = false;
  int64_t created = 0;     // when the key was taken, seconds since the epoch
  std::string witness;     // started: the witnesses read before the call (a JSON object), empty when none
  uint64_t call = 0;       // started and call lines: the call's place in the order of calls; 0: none
  RecordedReply reply;     // done: the answer given
  // done and released: a settlement's who, when and what (a JSON object),
  // empty when none, and when it was made (seconds since the epoch).
  std::string settled;
  int64_t settledAt = 0;
};

KeyLine ParseKeyLine(const std::string& text);
std::string StartLine(const std::string& key, const std::string& body, int32_t number, int64_t created,
                      const std::string& witness, uint64_t call);
std::string DoneLine(const std::string& key, const std::string& body, int32_t number, int64_t created,
                     const RecordedReply& reply, const std::string& settled = "", int64_t settledAt = 0);
std::string ReleasedLine(const std::string& key);
// A key a person (or the printer) settled "not run": a retry runs it once,
// and until then, for a lifetime, the key tells who settled it and when.
std::string SettledNotRunLine(const std::string& key, const std::string& body, int32_t number, int64_t created,
                              const std::string& settled, int64_t settledAt);
// The latest call, when no key's start line says it: a call of anyone else,
// or, at the head of a rewritten log, where the count stood.
std::string CallLine(uint64_t call);

class KeyLog {
 public:
  // Reads the log in dir (none: empty), handing each complete line to `line`
  // with its place, and opens it for appending after the last one.
  using LineVisitor = std::function<void(const KeyLine& line, uint64_t offset, uint64_t length)>;
  KeyLog(const std::filesystem::path& dir, const LineVisitor& line);

  // Writes a line at the end (not flushed) and returns where it begins.
  // Throws std::system_error.
  uint64_t Append(const std::string& line);
  // Flushes everything appended so far, unless the bytes up to `end` are
  // on the disk already. Throws std::system_error.
  void MakeDurable(uint64_t end);
  void Flush() { MakeDurable(Size()); }
  std::string ReadAt(uint64_t offset, uint64_t length) const;
  uint64_t Size() const { return file_ ? file_->Size() : 0; }
  uint64_t Flushes() const { return flushes_; }
  // False once a failed Replace left no log open: nothing more can be written.
  bool Open() const { return file_ != nullptr; }

  // Replaces the log with `text` (written and flushed beside it, then
  // renamed into place). Throws std::system_error when the new log is not in
  // place; the old one then serves on. Should the new log be in place but
  // not open, every later write throws.
  void Replace(const std::string& text);

 private:
  const std::filesystem::path path_;
  std::unique_ptr<platform::AppendLog> file_;
  uint64_t durableUpTo_ = 0;  // flushed up to here
  uint64_t flushes_ = 0;
};

}  // namespace kelunord::http
