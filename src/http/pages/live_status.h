#pragma once
// What the live status page shows, as one JSON text per update: the status
// and counts, the last requests in the machine's local time, the printer's
// last status values in words, and the virtual printer's paper tape.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge_metrics.h"
#include "http/pages/request_log.h"
#include "platform/files.h"

namespace kelunord::http {

// The tape's end that the page shows; a longer tape is cut at a line start.
inline constexpr size_t kTapeTailBytes = 32 * 1024;

// The virtual printer's paper tape: the "Bobina" key of its section in the
// driver's INI file, else C:\bobina.txt (as the printer stores them).
std::string TapePath();

struct Tape {
  bool shown = false;  // an ordinary file was there and read
  std::string text;    // UTF-8
  bool cut = false;    // only its end is shown
  std::optional<platform::FileStamp> stamp;
};

// Reads the tape as command files are read: a symlink, FIFO or device is
// never opened or followed, and only its last kTapeTailBytes are read. No
// tape (or one that is not an ordinary file) is not shown.
Tape ReadTape(const std::string& path);

// A keyed request whose outcome nobody knows: a person settles it after
// looking at the paper tape.
struct UnknownKeyFact {
  std::string key;
  int32_t number = -1;
  std::chrono::system_clock::time_point taken;
};

// A whole receipt interrupted in a state the printer's counters do not
// explain: a person settles it (POST /v1/receipts/{key}/settle); until then
// no new receipt is printed.
struct WaitingReceiptFact {
  std::string key;
  std::string why;  // what the counters showed, in Portuguese
  std::chrono::system_clock::time_point since;
  // JSON objects: the counters read when the settlement gave up, and what a
  // printed and closed receipt would have left (coo, open, cancelled, paid).
  std::string read = "{}", expected = "{}";
};

struct LiveFacts {
  bool running = false;
  std::string watchDir;  // UTF-8
  unsigned port = 0;
  RequestCounts counts;
  std::vector<RequestEntry> recent;
  std::optional<bridge::MetricsSnapshot> metrics;
  std::vector<UnknownKeyFact> unknownKeys;
  std::vector<WaitingReceiptFact> waitingReceipts;
  const Tape* tape = nullptr;  // nullptr: unchanged since the last update, not sent again
};

// One update, a JSON object on one line.
std::string LiveJson(const LiveFacts& facts);

}  // namespace kelunord::http
