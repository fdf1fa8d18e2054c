#pragma once
// The receipts' own journal, beside the key store in the monitor's private
// directory: one line per event, flushed before the printer is called.
//   {"key","digest","state":"step","step":i,"name":"item","w":{witnesses} and "plan":{...} (first step only),"at"}
//   {"key","digest","state":"done","code":200,"answer":{...},"at"}
//   {"key","digest","state":"person","why":"...","w":{...},"at"}
//   {"key","state":"released","at"} and, settled "not run", "digest" and "settled":{outcome,by,at}
// The latest line of a key tells its state. A key whose latest line is a step
// was interrupted (the program died, or the printer stopped answering while a
// receipt was open) and is settled from the printer before anything else runs.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/append_log.h"
#include "receipts/receipt_printer.h"

namespace kelunord::receipts {

inline constexpr const char* kReceiptJournalName = "receipts.log";

// The same bounds as the keys of single requests: an answer is kept a day,
// and at most 50,000 receipts are known at once (about 4 KiB each in memory).
struct JournalLimits {
  int64_t lifetime = 24 * 3600;  // seconds an answer is kept after its latest line
  size_t maxEntries = 50000;
};

class ReceiptJournal {
 public:
  // NotRun: settled "not run" (by a person or the printer's counters): a
  // retry prints it whole; kept, like an answer, to tell who settled it.
  enum class Phase { Unseen, Running, Interrupted, Done, Person, NotRun };

  struct Entry {
    Phase phase = Phase::Unseen;
    std::string digest;
    int step = -1;                  // the latest step begun
    std::string stepName;
    DocumentWitnesses first;        // read before the receipt opened
    DocumentWitnesses last;         // read before the latest step
    nlohmann::json plan;            // what the receipt should come to
    int code = 0;                   // the answer, when done
    std::string answer;
    std::string why;                // why a person must look
    DocumentWitnesses seen;         // person: what the counters read when the settlement gave up
    nlohmann::json settled;         // done or not run by a settlement: its outcome, by and at; null otherwise
    int64_t at = 0;                 // seconds since the epoch of the latest line
  };

  // Full: not known, and as many receipts are known as the limits allow.
  enum class Claim { Fresh, Busy, Replay, OtherBody, Interrupted, Person, Full };

  // seconds since the epoch (the system clock when empty).
  using Clock = std::function<int64_t()>;

  // Opens (and compacts) the journal in dir, which the caller has made private.
  // Answers older than the lifetime are forgotten then, and whenever a key is
  // claimed; the file is compacted again when dead lines outweigh the live
  // ones. Interrupted receipts and those waiting for a person never expire.
  // Throws std::system_error.
  explicit ReceiptJournal(const std::filesystem::path& dir, JournalLimits limits = {}, Clock clock = {});

  // Fresh: the key is now running (in memory until its first step is written).
  Claim TryClaim(const std::string& key, const std::string& digest, Entry* found = nullptr);
  // Gives up a running key that wrote nothing.
  void Unclaim(const std::string& key);

  // Each writes one line and flushes it. Throw std::system_error.
  // A step that is not `durable` is flushed with the next line that is: only
  // the first step and the closing's last decide a verdict after a crash.
  void Progress(const std::string& key, const std::string& digest, int step, const std::string& name,
                const DocumentWitnesses& witnesses, const nlohmann::json& plan, bool durable = true);
  void Answer(const std::string& key, int code, const std::string& answer);
  // With `settled` (a settlement's outcome, by and at) the key is kept as
  // NotRun for a lifetime; without, it is forgotten.
  void Release(const std::string& key, const nlohmann::json& settled = nullptr);
  void NeedsPerson(const std::string& key, const std::string& why, const DocumentWitnesses& witnesses);
  // A running receipt whose printer stopped answering: left for settlement.
  void Interrupt(const std::string& key);

  Entry Inspect(const std::string& key) const;
  std::vector<std::string> KeysIn(Phase phase) const;
  size_t MaxEntries() const { return limits_.maxEntries; }

 private:
  void Write(const nlohmann::json& line, bool flush = true);
  void Apply(const nlohmann::json& line);
  int64_t Now() const;
  // With the mutex held: forgets expired answers, and rewrites the file with
  // the live keys alone once it is more than twice their size. Throws std::system_error.
  void Expire();
  void Compact();

  std::filesystem::path path_;
  JournalLimits limits_;
  Clock clock_;
  int64_t sweptAt_ = 0;
  uint64_t compactedSize_ = 0;
  mutable std::mutex mutex_;
  std::unique_ptr<platform::AppendLog> log_;
  std::unordered_map<std::string, Entry> entries_;
};

const char* PhaseName(ReceiptJournal::Phase phase);

}  // namespace kelunord::receipts
