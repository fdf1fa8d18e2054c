#pragma once
// The witness table, beside the command table: which of the printer's own
// counters and flags a command moves, and how. Read through the driver's
// query functions just before a keyed call and again after a crash, they tell
// whether the call ran ("done"), did not ("not run"), or cannot be told.
// A command without a row has no witness: its unknown outcome stays for a
// person to settle.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "driver/UnitDeclaracoes.h"

namespace kelunord::bridge {

// What one query reads.
enum class Probe {
  DocumentCounter,   // COO: every printed document
  ReceiptOpen,       // a fiscal receipt is open (1) or not (0)
  ItemCount,         // items of the open receipt (0 when none is open)
  CancelledCount,    // cancelled receipts
  ReductionCounter,  // CRZ: Z reductions
  NonFiscalCounter,  // GNF: non-fiscal operations (withdrawals, supplies, ...)
};

// How the call moves a probe when it runs.
enum class Change {
  Same,     // left as it was
  PlusOne,  // up by one
  Opens,    // 0 -> 1
  Closes,   // 1 -> 0
};

struct Witness {
  Probe probe;
  Change change;
};

inline constexpr size_t kMaxWitnesses = 3;

struct WitnessRow {
  int32_t number;  // the command
  Witness witnesses[kMaxWitnesses];
  size_t count;
};

// The row of a command, or nullptr: the command has no witness.
const WitnessRow* FindWitnessRow(int32_t number);

// The probe's name in records and logs ("coo", "open", ...).
std::string_view ProbeName(Probe probe);

// Probe name -> value read.
using Reading = std::map<std::string, int64_t>;

// Reads the command's probes through the driver. A driver set to answer into
// its return file leaves the text argument empty: returnText then reads what
// the query wrote there. Nullopt when the command has no witness or a query
// failed or answered something unreadable.
std::optional<Reading> ReadWitnesses(const driver::DriverApi& api, int32_t number,
                                     const std::function<std::string()>& returnText = {});

enum class Verdict { Done, NotRun, Unknown };

// Done: every probe moved as the row says; NotRun: none moved; Unknown:
// anything else (another client may have used the printer meanwhile).
Verdict Judge(int32_t number, const Reading& before, const Reading& after);

const char* VerdictName(Verdict verdict);

}  // namespace kelunord::bridge
