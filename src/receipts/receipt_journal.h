#pragma once
// The receipts' own journal, beside the key store in the monitor's private
// directory: one line per event, flushed before the printer is called.
//   {"key","digest","state":"step","step":i,"name":"item","w":{witnesses},"plan":{...} (first step only),"at"}
//   {"key","digest","state":"done","code":200,"answer":{...},"at"}
//   {"key","digest","state":"person","why":"...","w":{...},"at"}
//   {"key","state":"released","at"}
// The latest line of a key tells its state. A key whose latest line is a step
// was interrupted (the program died, or the printer stopped answering while a
// receipt was open) and is settled from the printer before anything else runs.
#include <cstdint>
#include <filesystem>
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

class ReceiptJournal {
 public:
  enum class Phase { Unseen, Running, Interrupted, Done, Person };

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
    int64_t at = 0;                 // seconds since the epoch of the latest line
  };

  enum class Claim { Fresh, Busy, Replay, OtherBody, Interrupted, Person };

  // Opens (and compacts) the journal in dir, which the caller has made private.
  // Answers kept longer than `lifetime` seconds are forgotten then. Throws std::system_error.
  explicit ReceiptJournal(const std::filesystem::path& dir, int64_t lifetime = 24 * 3600);

  // Fresh: the key is now running (in memory until its first step is written).
  Claim TryClaim(const std::string& key, const std::string& digest, Entry* found = nullptr);
  // Gives up a running key that wrote nothing.
  void Unclaim(const std::string& key);

  // Each writes one line and flushes it. Throw std::system_error.
  void Progress(const std::string& key, const std::string& digest, int step, const std::string& name,
                const DocumentWitnesses& witnesses, const nlohmann::json& plan);
  void Answer(const std::string& key, int code, const std::string& answer);
  void Release(const std::string& key);
  void NeedsPerson(const std::string& key, const std::string& why, const DocumentWitnesses& witnesses);
  // A running receipt whose printer stopped answering: left for settlement.
  void Interrupt(const std::string& key);

  Entry Inspect(const std::string& key) const;
  std::vector<std::string> KeysIn(Phase phase) const;

 private:
  void Write(const nlohmann::json& line);
  void Apply(const nlohmann::json& line);

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::unique_ptr<platform::AppendLog> log_;
  std::unordered_map<std::string, Entry> entries_;
};

const char* PhaseName(ReceiptJournal::Phase phase);

}  // namespace kelunord::receipts
