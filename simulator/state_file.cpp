/*
 * Turns a PrinterState into text and back, and keeps that text in a file. One walk over the
 * fields, VisitState, drives both directions: with a Writer it emits a "key=value" line per scalar
 * and per list element, with a Reader it looks the same keys up again. Single values go through
 * the Encode and Decode overloads, and structs in lists through their own Visit, joined by "|".
 * The Reader groups all lines by key first and drops each key once read, so whatever is left at
 * the end is an error.
 */
#include "simulator/state_file.h"

#include <charconv>
#include <set>
#include <type_traits>

#include "platform/files.h"
#include "platform/reserved_file.h"

namespace kelunord::simulator {
namespace {

// Reader compares this line exactly, so changing its text makes it refuse state files already
// saved.
constexpr std::string_view kVersionLine = "kelunord virtual printer state 1";
constexpr std::string_view kEndLine = "end";

// Bytes that would break a line, a record or a map are written as %XX.
std::string Escape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // Besides the separators, '%' itself must be escaped, or a literal "%41" in a text would come
    // back as "A". Control bytes include the line feed that ends each entry. For example "a|b"
    // becomes "a%7Cb", and since bytes from 0x7F up are escaped too, the result is plain ASCII.
    if (c < 0x20 || c >= 0x7F || c == '%' || c == '|' || c == ':' || c == ';' || c == '=') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Undoes Escape. A '%' needs two hex digits after it: "%4" at the end or "%4G" gives false, and
// out then holds only the part decoded so far.
bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= s.size()) return false;
    auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + i + 3) return false;
    out += static_cast<char>(value);
    i += 2;
  }
  return true;
}

// Gives one part more than there are separators, so an empty text yields one empty part and "a;"
// yields "a" and "". The parts are views into s and live only as long as its bytes.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The whole text must be the number: "12x", " 12" and "+12" fail, and so does a value that
// overflows T.
template <class T>
bool ParseInteger(std::string_view s, T& v) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Encoding and decoding of one field.
std::string Encode(const std::string& v) { return Escape(v); }
std::string Encode(bool v) { return v ? "1" : "0"; }
std::string Encode(char v) { return Escape(std::string(1, v)); }
std::string Encode(int32_t v) { return std::to_string(v); }
std::string Encode(int64_t v) { return std::to_string(v); }
std::string Encode(DocKind v) { return std::to_string(static_cast<int>(v)); }
std::string Encode(Stage v) { return std::to_string(static_cast<int>(v)); }
// Entries read "key:value" joined by ';', in key order, for example "A:5;B:-2". Text keys are
// escaped so that a ':' or ';' inside them cannot split an entry. Testing out for emptiness is
// enough here, since even an entry with an empty key leaves a ':' behind.
template <class K>
std::string Encode(const std::map<K, int64_t>& m) {
  std::string out;
  for (const auto& [k, v] : m) {
    if (!out.empty()) out += ';';
    if constexpr (std::is_same_v<K, std::string>) out += Escape(k);
    else out += std::to_string(k);
    out += ':' + std::to_string(v);
  }
  return out;
}

// The Encode and Decode overloads must stand above the templates that call them: built-in types
// have no namespace to be looked up in later, so an overload declared further down would not be
// found.
bool Decode(std::string_view s, std::string& v) { return Unescape(s, v); }
bool Decode(std::string_view s, bool& v) {
  if (s != "0" && s != "1") return false;
  v = s == "1";
  return true;
}
bool Decode(std::string_view s, char& v) {
  std::string t;
  if (!Unescape(s, t) || t.size() != 1) return false;
  v = t[0];
  return true;
}
bool Decode(std::string_view s, int32_t& v) { return ParseInteger(s, v); }
bool Decode(std::string_view s, int64_t& v) { return ParseInteger(s, v); }
// Enums are stored as their numbers, so reordering the enumerators changes the meaning of saved
// files. The last argument is the highest number accepted; an enumerator placed after it would be
// written but refused on loading.
template <class E>
bool DecodeEnum(std::string_view s, E& v, int last) {
  int n = 0;
  if (!ParseInteger(s, n) || n < 0 || n > last) return false;
  v = static_cast<E>(n);
  return true;
}
bool Decode(std::string_view s, DocKind& v) { return DecodeEnum(s, v, static_cast<int>(DocKind::Report)); }
bool Decode(std::string_view s, Stage& v) { return DecodeEnum(s, v, static_cast<int>(Stage::Finishing)); }
// An empty text is an empty map and must return before Split, which would give one empty entry
// that fails. If a key is repeated, the later entry wins.
template <class K>
bool Decode(std::string_view s, std::map<K, int64_t>& m) {
  m.clear();
  if (s.empty()) return true;
  for (std::string_view entry : Split(s, ';')) {
    auto kv = Split(entry, ':');
    K key{};
    int64_t value = 0;
    if (kv.size() != 2 || !Decode(kv[0], key) || !Decode(kv[1], value)) return false;
    m[key] = value;
  }
  return true;
}

// Records: the fields of a struct's Visit, joined by "|".
struct FieldWriter {
  std::string out;
  // A flag, not a test of out for emptiness, because the first field may itself encode to nothing:
  // the fields "" and "x" must give "|x", not "x".
  bool first = true;
  template <class T> void operator()(const T& v) {
    if (!first) out += '|';
    first = false;
    out += Encode(v);
  }
};
// Takes the fields by position, in the order Visit names them. A failure only clears ok, and Visit
// runs on to its end, so the caller must check ok before using the record.
struct FieldReader {
  std::vector<std::string_view> fields;
  size_t next = 0;
  bool ok = true;
  template <class T> void operator()(T& v) {
    if (next >= fields.size() || !Decode(fields[next++], v)) ok = false;
  }
};

// A plain string is a record of its own and has no Visit, so it is escaped as a whole line.
template <class R> std::string EncodeRecord(R& r) {
  if constexpr (std::is_same_v<R, std::string>) {
    return Escape(r);
  } else {
    FieldWriter w;
    r.Visit(w);
    return w.out;
  }
}
template <class R> bool DecodeRecord(std::string_view s, R& r) {
  if constexpr (std::is_same_v<R, std::string>) {
    return Unescape(s, r);
  } else {
    FieldReader rd{Split(s, '|')};
    r.Visit(rd);
    // Too few fields clear ok; the count catches too many. A struct that gains or loses a field
    // therefore no longer reads its old records.
    return rd.ok && rd.next == rd.fields.size();
  }
}

// Has the same Scalar and List calls as Reader, so that VisitState can take either. A list is
// written as one line per element under the same key, and an empty list writes no line.
class Writer {
 public:
  template <class T> void Scalar(const char* key, T& v) { Put(key, Encode(v)); }
  template <class R> void List(const char* key, std::vector<R>& list) {
    for (R& r : list) Put(key, EncodeRecord(r));
  }
  std::string out;

 private:
  void Put(const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
  }
};

// Holds views into the text it is given, which must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) {
    auto lines = Split(text, '\n');
    if (lines.empty() || lines.front() != kVersionLine) throw StateFileError("not a state file of this version");
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // A text cut short lacks the end line, so it is refused before any field is taken from it.
    if (lines.size() < 2 || lines.back() != kEndLine) throw StateFileError("incomplete (no end line)");
    // Skips the version and end lines. Lines with the same key keep their file order, which gives
    // a list its order; i counts from 0, so the message adds 1.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
      const size_t eq = lines[i].find('=');
      if (eq == std::string_view::npos) throw StateFileError("line " + std::to_string(i + 1) + " has no '='");
      values_[std::string(lines[i].substr(0, eq))].push_back(lines[i].substr(eq + 1));
    }
  }
  template <class T> void Scalar(const char* key, T& v) {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.size() != 1) throw StateFileError(std::string("key ") + key + " missing or repeated");
    if (!Decode(it->second[0], v)) throw StateFileError(std::string("key ") + key + " has a bad value");
    values_.erase(it);
  }
  // A missing key is an empty list, not an error as for a scalar, because Writer leaves no trace
  // of an empty list.
  template <class R> void List(const char* key, std::vector<R>& list) {
    list.clear();
    auto it = values_.find(key);
    if (it == values_.end()) return;
    for (std::string_view s : it->second) {
      R r{};
      if (!DecodeRecord(s, r)) throw StateFileError(std::string("key ") + key + " has a bad record");
      list.push_back(std::move(r));
    }
    values_.erase(it);
  }
  void CheckAllRead() const {
    if (!values_.empty()) throw StateFileError("unknown key " + values_.begin()->first);
  }

 private:
  std::map<std::string, std::vector<std::string_view>, std::less<>> values_;
};

// Every field of the state, in file order.
template <class V> void VisitState(V& v, PrinterState& s) {
  // Each key must be named once only: Reader removes it after reading, so a second Scalar call
  // would find it missing. A new scalar makes older files fail as incomplete, and a removed key
  // makes them fail as unknown; a new list reads as empty from them.
  Counters& c = s.counters;
  v.Scalar("coo", c.coo), v.Scalar("ccf", c.ccf), v.Scalar("gnf", c.gnf), v.Scalar("grg", c.grg);
  v.Scalar("cdc", c.cdc), v.Scalar("cro", c.cro), v.Scalar("cfc", c.cfc), v.Scalar("cnc", c.cnc);
  v.Scalar("tickets", c.tickets), v.Scalar("grandTotal", c.grandTotal), v.Scalar("linesPrinted", c.linesPrinted);
  Options& o = s.options;
  v.Scalar("currency", o.currency), v.Scalar("singular", o.singular), v.Scalar("plural", o.plural);
  v.Scalar("rounding", o.rounding), v.Scalar("summerTime", o.summerTime), v.Scalar("authChar", o.authChar);
  v.Scalar("appId", o.appId), v.Scalar("settings", o.settings);
  v.Scalar("capacity", s.capacity), v.Scalar("createdAt", s.createdAt);
  v.Scalar("lastDocDate", s.lastDocDate), v.Scalar("lastDocTime", s.lastDocTime);
  v.List("rate", s.rates), v.List("form", s.forms), v.List("totalizer", s.totalizers);
  v.List("report", s.reports), v.List("department", s.departments);
  v.Scalar("nextDescription", s.nextDescription), v.Scalar("nextUnit", s.nextUnit);
  DayTotals& d = s.day;
  v.Scalar("day.date", d.date), v.Scalar("day.firstCoo", d.firstCoo), v.Scalar("day.startGrandTotal", d.startGrandTotal);
  v.Scalar("day.gross", d.gross), v.Scalar("day.cancellations", d.cancellations), v.Scalar("day.discounts", d.discounts);
  v.Scalar("day.surcharges", d.surcharges), v.Scalar("day.withdrawals", d.withdrawals);
  v.Scalar("day.supplies", d.supplies), v.Scalar("day.nonFiscal", d.nonFiscal), v.Scalar("day.tax", d.tax);
  v.List("reduction", s.reductions);
  Document& doc = s.doc;
  v.Scalar("doc.kind", doc.kind), v.Scalar("doc.stage", doc.stage), v.Scalar("doc.coo", doc.coo);
  v.Scalar("doc.title", doc.title), v.List("doc.item", doc.items), v.Scalar("doc.discount", doc.discount);
  v.Scalar("doc.surcharge", doc.surcharge), v.List("doc.payment", doc.payments);
  LastReceipt& l = s.last;
  v.Scalar("last.coo", l.coo), v.Scalar("last.cancellable", l.cancellable), v.Scalar("last.total", l.total);
  v.Scalar("last.paid", l.paid), v.Scalar("last.change", l.change), v.Scalar("last.tax", l.tax);
  v.Scalar("last.departments", l.departments), v.List("last.payment", l.payments);
  v.List("linked.line", s.lastLinkedTape);
}

}  // namespace

std::string SerializeState(const PrinterState& state) {
  PrinterState copy = state;  // the visitor takes its fields by reference
  Writer w;
  w.out = std::string(kVersionLine) + "\n";
  VisitState(w, copy);
  return w.out + std::string(kEndLine) + "\n";
}

PrinterState ParseState(std::string_view text) {
  Reader r(text);
  PrinterState s;
  VisitState(r, s);
  r.CheckAllRead();
  return s;
}

std::optional<PrinterState> StateFile::Load() const {
  // A printer killed while saving leaves its temporary beside the state file;
  // only those names, and only ordinary files (never through a link), go.
  platform::RemoveStaleTemporaries(path_.parent_path().string());
  std::error_code ec;
  // Only a sure absence counts as a new printer. If the check itself fails, the read below is
  // tried, so a file that is there but out of reach is not mistaken for a fresh start.
  if (!std::filesystem::exists(path_, ec) && !ec) return std::nullopt;
  std::string text;
  try {
    text = platform::ReadFileBytes(path_.string());
  } catch (const std::exception& e) {
    throw StateFileError(e.what());
  }
  try {
    return ParseState(text);
  } catch (const StateFileError& e) {
    throw StateFileError(path_.string() + ": " + e.what());
  }
}

void StateFile::Save(const std::string& text) const { platform::WriteFileReplacing(path_.string(), text); }

}  // namespace kelunord::simulator
