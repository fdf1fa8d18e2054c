#pragma once
// Requests with an Idempotency-Key run at most once. A key's start is on the
// disk, flushed, before the driver is called; its reply is written after the
// answer went out. A retry gets the recorded reply, and a key whose reply was
// never recorded (the program died during the call) is never run again.
//
// The keys live in one append-only log (key_log.h). One flush before a call
// makes every line written so far durable, so keyed requests that wait
// together share it, and a reply line rides on the next flush. The log is
// rewritten with the live keys alone at start and when dead lines outweigh
// them.
//
// The log also keeps the order of calls to the printer. A keyed call's start
// line carries the call's number; the first call of anyone else after it
// (a command file, a request without a key, another program's) writes a line
// of its own, flushed, before it reaches the printer. What the printer's
// witnesses read before a keyed call can therefore judge that call only while
// its number is the latest: once another call came between, another client's
// change could be taken for the key's, and the key waits for a person.
// Keys whose outcome is unknown never expire: they wait for a person too.
//
// A request's own way through the store is KeyClaim's (key_claim.h).
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "http/keys/key_log.h"

namespace kelunord::http {

inline constexpr size_t kMaxKeyLength = 200;
inline constexpr std::chrono::hours kKeyLifetime{24};
// About 4 KiB each at most: a bound of 50,000 keeps the store under 200 MiB
// while leaving room for many busy days of keyed requests.
inline constexpr size_t kMaxKeyRecords = 50000;

// What a failed write of the store says to a client: Portuguese, no path.
std::string WriteFailureText(const std::exception& error);

// 1 to 200 printable ASCII characters.
bool ValidIdempotencyKey(const std::string& key);

struct StoreLimits {
  std::chrono::seconds lifetime = std::chrono::duration_cast<std::chrono::seconds>(kKeyLifetime);
  size_t maxRecords = kMaxKeyRecords;
};

class IdempotencyStore {
 public:
  // clock: seconds since the epoch (the system clock when empty).
  using Clock = std::function<int64_t()>;
  // The log in dir (created when missing). Temporaries left by an
  // interrupted rewrite and keys older than the lifetime are removed here;
  // expired keys also whenever a new key is claimed. Throws std::system_error
  // when the directory cannot be used.
  explicit IdempotencyStore(std::filesystem::path dir, StoreLimits limits = {}, Clock clock = {});
  ~IdempotencyStore();

  enum class State {
    Fresh,       // not known: claimed for this request, which must end with Answer or Release
    Busy,        // another request with this key is in progress now
    Unknown,     // started earlier and never recorded: its outcome is unknown
    OtherBody,   // known with another request body
    Recorded,    // known with this body: `reply` holds the answer given
    Full,        // not known, and the store holds as many keys as it may: the request must not run
  };
  struct Claim {
    State state = State::Fresh;
    RecordedReply reply;
    // Unknown: the command, when the key was taken, and whether the printer's
    // witnesses may still judge it (see KeyState).
    int32_t number = -1;
    int64_t created = 0;
    bool judgeable = false;
  };

  // bodyDigest identifies the request body (its SHA-256); number is the
  // command, shown while the claimed key waits for its turn.
  Claim Lookup(const std::string& key, const std::string& bodyDigest, int32_t number = -1);
  // Writes the claimed key's start line (not yet flushed), just before its
  // call, with the command number and what the printer's witnesses read
  // before the call (a JSON object; empty when the command has none). Until
  // the claim ends, calls to the printer are the key's own. Throws when it
  // cannot; the claim is then to be released.
  void MarkStarted(const std::string& key, const std::string& bodyDigest, int32_t number,
                   const std::string& witness = "");
  // Before any call to the printer: a call that is not the started key's own
  // and follows a keyed call is noted, flushed, before it runs. Throws
  // std::system_error when the note cannot be made durable: the call must not
  // run then.
  void BeforePrinterCall();
  // Flushes the log unless the key's start line is on the disk already (a
  // flush for another key took it along). The driver may be called once this
  // returns; throws when the flush fails, and the claim is then to be released.
  void MakeDurable(const std::string& key);
  // The answer is known: the claim ends, and a retry gets it from now on.
  void Answer(const std::string& key, const RecordedReply& reply);
  // Writes the answer's line (flushed with the next start), after the answer
  // went out. Throws when the line cannot be written: a retry still gets the
  // answer while the program runs, and after a restart finds the outcome
  // unknown, as after a crash before the line.
  void Record(const std::string& key);
  // The request never ran (refused before its turn, or its start could not
  // be made durable): the claim ends, and the key is unknown again.
  void Release(const std::string& key);
  // What the store knows of a key, for a lookup.
  struct KeyState {
    // Unseen: never seen, or expired. NotRun: settled "not run", a retry runs it.
    enum class Phase { Unseen, Running, Done, Unknown, NotRun } phase = Phase::Unseen;
    int32_t number = -1;  // the command; -1 when not known
    int64_t created = 0;  // when the key was taken, seconds since the epoch
    RecordedReply reply;  // Done: the answer given
    std::string witness;  // Unknown: the witnesses read before the call (JSON object), empty when none
    // Unknown: its witnesses may still judge it (its call is the latest that
    // reached the printer, and they were read).
    bool judgeable = false;
    // Done and NotRun: who settled it, when and what, when a settlement ended
    // it (a JSON object); empty when none.
    std::string settled;
    int64_t expires = 0;  // Running, Done, NotRun: when it will be forgotten, seconds since the epoch
  };
  KeyState Inspect(const std::string& key);

  // A person settles an unknown key after looking at the printer: "done"
  // records `reply` as its answer, "not run" lets a retry run once. Either
  // way the key keeps `settled` (who, when, what: a JSON object) for a
  // lifetime counted from now. Returns the key's phase before: only Unknown
  // is settled. Throws when the settlement cannot be written.
  KeyState::Phase Settle(const std::string& key, bool done, const RecordedReply& reply, const std::string& settled);

  struct UnknownKey {
    std::string key;
    int32_t number = -1;
    int64_t created = 0;
  };
  // Keys whose outcome is unknown, oldest first, at most `limit`.
  std::vector<UnknownKey> UnknownKeys(size_t limit);
  // Those whose witnesses may still judge them (at most one, the latest call's).
  std::vector<std::string> JudgeableKeys();
  size_t UnknownCount();

  size_t Size();
  std::chrono::seconds Lifetime() const { return limits_.lifetime; }
  size_t MaxRecords() const { return limits_.maxRecords; }
  // Flushes of the log so far.
  uint64_t Flushes();

 private:
  struct Entry {
    std::string key;
    std::string body;
    int32_t number = -1;
    int64_t created = 0;
    std::string witness;  // read before the call, for a start line
    uint64_t call = 0;    // the call's number in the log's order; 0: not known
    // NotRun: settled "not run"; kept to tell so, a retry claims it afresh.
    enum class Phase { Claimed, Started, Done, NotRun } phase = Phase::Claimed;
    std::string settled;    // a settlement's who, when and what (JSON); empty when none
    int64_t settledAt = 0;  // its lifetime starts there
    bool inFlight = false;  // its request runs in this process now
    std::optional<RecordedReply> pending;  // answered, its line not yet written
    uint64_t offset = 0;  // the key's latest line
    uint64_t length = 0;
  };
  using Entries = std::map<std::string, Entry>;  // by the key's digest

  void Load();
  void LoadLine(const KeyLine& line, uint64_t offset, uint64_t length, int64_t now);
  std::vector<std::filesystem::path> TakeOverRecordFiles(int64_t now);
  void Rewrite();
  void MaybeRewrite();
  void Append(Entry& entry, const std::string& line);
  void DropExpired(int64_t now);
  // Removes the entry from the store and from its index.
  void Forget(Entries::iterator it);
  // The key's entry, or end() when the store does not hold this key.
  Entries::iterator Find(const std::string& key);
  bool Judgeable(const Entry& entry) const;
  // When the entry's lifetime starts: its settlement, or when it was taken.
  static int64_t Since(const Entry& entry) { return entry.settled.empty() ? entry.created : entry.settledAt; }
  RecordedReply ReplyOf(const Entry& entry) const;

  const std::filesystem::path dir_;
  const StoreLimits limits_;
  const Clock now_;
  std::mutex mutex_;
  std::unique_ptr<KeyLog> log_;
  Entries entries_;  // every key held or claimed
  // Each entry is in one of the two: keys that expire (claimed, running,
  // done, settled) and keys whose outcome is unknown, which wait for a
  // person. By (Since, key digest) and (created, key digest), oldest first.
  std::set<std::pair<int64_t, std::string>> byAge_;
  std::set<std::pair<int64_t, std::string>> unknown_;
  uint64_t lastCall_ = 0;        // the latest call noted in the log
  bool afterKeyedCall_ = false;  // the latest call noted is a key's: the next other call is noted
  std::string ownCall_;          // the digest of the key whose call runs now; empty when none
  uint64_t liveBytes_ = 0;       // the latest lines of the keys held
  uint64_t rewriteAfter_ = 0;    // dead bytes that call for the next rewrite
};

}  // namespace kelunord::http
