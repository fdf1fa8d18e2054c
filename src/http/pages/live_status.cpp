/*
 * Gathers the facts of one page update into a single-line JSON text, and finds and reads the paper
 * tape that may go with it. The path from TapePath suits ReadTape, whose Tape reaches LiveJson
 * through the pointer in LiveFacts. Nothing is kept between calls, so leaving out an unchanged
 * tape is up to whoever fills LiveFacts.
 */
#include "http/pages/live_status.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "bridge/status_table.h"
#include "driver/driver_ini.h"
#include "driver/UnitDeclaracoes.h"
#include "platform/ini_file.h"
#include "platform/local_time.h"
#include "platform/text_1252.h"

namespace kelunord::http {
namespace {

using nlohmann::json;

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence's length, 0 when it cannot start one. Windows-1252 "ção"
    // (E7 E3 6F) fails: E7 announces three bytes, but E3 is no continuation byte.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += n;
  }
  return true;
}

// LiveJson uses the same words as keys under "counts", so both must change together.
const char* SourceWord(bridge::Transport s) {
  switch (s) {
    case bridge::Transport::File: return "arquivo";
    case bridge::Transport::Legacy: return "legado";
    case bridge::Transport::Http: return "HTTP";
  }
  return "";
}

}  // namespace

std::string TapePath() {
  try {
    // A missing key and an empty value both fall through to the default below, as a failed read
    // does.
    if (auto v = platform::ReadProfileString(driver::DriverIniPath(), "simulador", "Bobina"); v && !v->empty()) return *v;
  } catch (const std::exception&) {
    // No INI file to read: the printer's own default.
  }
  return "C:\\bobina.txt";
}

Tape ReadTape(const std::string& path) {
  Tape tape;
  try {
    // Taken before the bytes are read: text appended in between leaves the stamp older than the
    // text, never newer.
    tape.stamp = platform::StampOf(path);
    if (!tape.stamp) return tape;  // none, or a symlink, FIFO or device: nothing is shown
    std::string bytes = platform::ReadRegularFileTail(path, kTapeTailBytes);
    // A 40000-byte tape yields its last 32768 bytes, so it counts as cut and loses everything up
    // to the first line break; without a break all the bytes stay.
    if (static_cast<uint64_t>(tape.stamp->size) > bytes.size()) {
      tape.cut = true;
      const size_t line = bytes.find('\n');
      if (line != std::string::npos) bytes.erase(0, line + 1);  // from a whole line on
    }
    tape.text = ValidUtf8(bytes) ? std::move(bytes) : platform::Windows1252ToUtf8(bytes);
    tape.shown = true;
  } catch (const platform::FileOpenError&) {
    tape = {};  // gone meanwhile, or swapped for a link: not shown
  } catch (const platform::FileIoError&) {
    tape = {};  // unreadable now; the next update tries again
  }
  return tape;
}

std::string LiveJson(const LiveFacts& f) {
  const auto now = std::chrono::system_clock::now();
  // Durations keep three decimals: 1.23456 becomes 1.235.
  json recent = json::array();
  for (const RequestEntry& e : f.recent)
    recent.push_back({{"time", platform::LocalTimeText(e.time)},
                      {"source", SourceWord(e.source)},
                      {"number", e.number},
                      {"function", e.function},
                      {"result", e.result},
                      {"ok", e.ok},
                      {"refused", e.refused},
                      {"ms", std::round(e.ms * 1000) / 1000}});
  json live{{"now", platform::LocalTimeText(now)},
            {"running", f.running},
            {"watchDir", f.watchDir},
            {"port", f.port},
            {"counts",
             {{"arquivo", f.counts.file},
              {"legado", f.counts.legacy},
              {"HTTP", f.counts.http},
              {"sucesso", f.counts.ok},
              {"falha", f.counts.failed},
              {"impressora", f.counts.printerRefused},
              {"recusados", f.counts.refused}}},
            {"recent", recent}};
  // Stays null until a result is known; "values" and "words" are added only when a status is known
  // too.
  json printer = nullptr;
  if (f.metrics && f.metrics->resultKnown) {
    printer = json{{"answering", bridge::PrinterAnswered(f.metrics->lastResult)},
                   {"lastResult", f.metrics->lastResult},
                   {"said", bridge::PrinterSaid(f.metrics->lastResult)}};
    if (f.metrics->statusKnown) {
      // Only the first statusCount entries are filled, so the rest must not reach the page.
      std::vector<int32_t> values(f.metrics->status.begin(), f.metrics->status.begin() + f.metrics->statusCount);
      printer["values"] = values;
      printer["words"] = bridge::StatusWords(values);
    }
  }
  live["printer"] = printer;
  json unknown = json::array();
  for (const UnknownKeyFact& k : f.unknownKeys)
    unknown.push_back({{"key", k.key}, {"number", k.number}, {"taken", platform::LocalTimeText(k.taken)}});
  live["unknownKeys"] = unknown;
  // "read" and "whenPrinted" arrive as JSON text and are parsed so that they nest as objects, not
  // as quoted strings.
  json waiting = json::array();
  for (const WaitingReceiptFact& r : f.waitingReceipts)
    waiting.push_back({{"key", r.key},
                       {"why", r.why},
                       {"since", platform::LocalTimeText(r.since)},
                       {"read", json::parse(r.read, nullptr, false)},
                       {"whenPrinted", json::parse(r.expected, nullptr, false)}});
  live["receiptsWaiting"] = waiting;
  // Three cases: no "tape" key means unchanged, null means no tape to show, an object carries the
  // text.
  if (f.tape) live["tape"] = f.tape->shown ? json{{"text", f.tape->text}, {"cut", f.tape->cut}} : json(nullptr);
  // Without indentation, line breaks inside strings are escaped, so the text fits the one "data:"
  // line of LiveFeed's event. Invalid UTF-8 is replaced, where the default handler would throw.
  return live.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace kelunord::http
