/*
 * Holds the state checks, parameter parsing, tax and name lookups and common printing that the
 * receipt steps build on. The Require functions throw Refused when the printer's state forbids a
 * step, while the parameter readers throw BadParameter for malformed text, which keeps the two
 * kinds of error apart. A new document passes the checks first, then takes its number from
 * NextCoo, and prints its body between PrintHeader and PrintFooter.
 */
#include "simulator/rules.h"

#include "simulator/cp1252.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {

// A missing, wrongly typed or null argument reads as an empty text, so TextParam catches it
// through its required check.
std::string Params::Text(size_t i) const {
  if (i >= args_.size() || args_[i].kind != Arg::Text || !args_[i].text) return {};
  return args_[i].text;
}

int32_t Params::Int(size_t i) const {
  if (i >= args_.size() || args_[i].kind != Arg::Int) return 0;
  return args_[i].value;
}

bool ReductionPending(const PrinterState& s, const Env& env) { return s.day.date != 0 && s.day.date < env.today; }

// Compares the movement's date, not the day the reduction was made: reducing yesterday's movement
// this morning does not close today.
bool DayClosed(const PrinterState& s, const Env& env) {
  return s.day.date == 0 && !s.reductions.empty() && s.reductions.back().movementDate == env.today;
}

void RequirePaper(Ctx& c) {
  if (c.env.paperOut) throw Refused{status::kNotInThisState};
}

void RequireNoDocument(Ctx& c) {
  if (c.s.doc.kind != DocKind::None) throw Refused{status::kNotInThisState};
}

Document& RequireDocument(Ctx& c, DocKind kind) {
  if (c.s.doc.kind != kind) throw Refused{status::kNotInThisState};
  return c.s.doc;
}

// When several conditions hold, the first one tested decides which status is reported.
void RequireFiscalDay(Ctx& c) {
  if (c.s.MemoryFull()) throw Refused{status::kMemoryFull};
  if (ReductionPending(c.s, c.env)) throw Refused{status::kReductionPending};
  if (DayClosed(c.s, c.env)) throw Refused{status::kDayClosed};
}

void StartMovement(Ctx& c) {
  if (c.s.day.date != 0) return;
  c.s.day = DayTotals{};
  c.s.day.date = c.env.today;
  c.s.day.firstCoo = c.s.counters.coo + 1;
  c.s.day.startGrandTotal = c.s.counters.grandTotal;
}

int32_t NextCoo(Ctx& c) {
  c.s.lastDocDate = c.env.today;
  c.s.lastDocTime = c.env.time;
  return ++c.s.counters.coo;
}

int32_t Conditions(const PrinterState& s, const Env& env) {
  int32_t v = 0;
  if (env.paperNearEnd) v |= status::kPaperNearEnd;
  if (env.paperOut) v |= status::kPaperOut;
  // With a capacity of 1825 this bit appears at 1795 reductions, when 30 are left, and stays set
  // beside the full bit.
  if (s.capacity - static_cast<int32_t>(s.reductions.size()) <= kNearFullReductions) v |= status::kMemoryNearFull;
  if (s.MemoryFull()) v |= status::kMemoryIsFull;
  if (ReductionPending(s, env)) v |= status::kReductionIsPending;
  if (DayClosed(s, env)) v |= status::kDayIsClosed;
  return v;
}

int32_t DocumentBits(const PrinterState& s) {
  int32_t v = 0;
  switch (s.doc.kind) {
    case DocKind::Fiscal: v |= status::kFiscalOpen; break;
    case DocKind::NonFiscal: v |= status::kNonFiscalOpen; break;
    case DocKind::Linked: v |= status::kLinkedOpen; break;
    case DocKind::Report: v |= status::kReportOpen; break;
    case DocKind::None: break;
  }
  // Registering has no bit of its own; a receipt in that stage shows just that it is open.
  if (s.doc.kind == DocKind::Fiscal || s.doc.kind == DocKind::NonFiscal) {
    if (s.doc.stage == Stage::Subtotal) v |= status::kSubtotalled;
    if (s.doc.stage == Stage::Paying) v |= status::kPaying;
    if (s.doc.stage == Stage::Finishing) v |= status::kAwaitingMessage;
  }
  if (s.day.date != 0) v |= status::kMovementOpen;
  return v;
}

std::string TextParam(Ctx& c, size_t i, size_t maxLength, bool required) {
  std::string t = c.p.Text(i);
  if (t.size() > maxLength || (required && t.empty())) throw BadParameter{};
  return t;
}

std::string NameParam(Ctx& c, size_t i, size_t maxLength) {
  std::string t = TextParam(c, i, maxLength, true);
  // The cast keeps accented Windows-1252 bytes, which are negative where char is signed, from
  // being taken for control characters.
  for (char ch : t)
    if (static_cast<unsigned char>(ch) < 0x20) throw BadParameter{};
  return t;
}

int64_t Money(std::string_view text) {
  auto v = ParseFixed(text, 2, 14);
  if (!v) throw BadParameter{};
  return *v;
}

int64_t MoneyParam(Ctx& c, size_t i) { return Money(c.p.Text(i)); }

int32_t Percent(std::string_view text) {
  auto v = ParseFixed(text, 2, 4);
  if (!v) throw BadParameter{};
  return static_cast<int32_t>(*v);
}

char SurchargeOrDiscount(std::string_view text) {
  if (SameName(text, "A")) return 'A';
  if (SameName(text, "D")) return 'D';
  throw BadParameter{};
}

int64_t AdjustmentAmount(const PrinterState& s, std::string_view type, std::string_view value, int64_t base) {
  if (type == "$") return Money(value);
  // Percent gives hundredths of a percent, hence 10000: 10% of 2550 cents is 2550 * 1000 / 10000 =
  // 255. The "$" branch ignores base, so callers compare the amount with their own limit.
  if (type == "%") return ScaleDown(base * Percent(value), 10000, s.options.rounding);
  throw BadParameter{};
}

int32_t NumberParam(std::string_view text, int digits) {
  auto v = ParseFixed(text, 0, digits);
  if (!v || *v == 0) throw BadParameter{};
  return static_cast<int32_t>(*v);
}

int32_t IndexParam(std::string_view text, int32_t max) {
  const int32_t n = NumberParam(text, 2);
  if (n > max) throw BadParameter{};
  return n;
}

std::string ResolveTax(const PrinterState& s, std::string_view text) {
  static const char* kFixed[] = {"II", "FF", "NN", "SI", "SF", "SN"};
  for (const char* f : kFixed)
    if (SameName(text, f)) return f;
  // Two characters that are not a fixed code mean an index, so "18" is refused as above 16 and not
  // read as 18 percent.
  if (text.size() == 2) {
    const int32_t n = IndexParam(text, kMaxRates);
    if (n > static_cast<int32_t>(s.rates.size())) throw RateNotProgrammed{};
    return Padded(n, 2);
  }
  const int32_t value = Percent(text);
  // Sales tax rates are searched before service tax ones, so a value programmed as both resolves
  // to the T rate whatever its position. With the initial rates, "1200" gives "02".
  for (char kind : {'T', 'S'})
    for (size_t i = 0; i < s.rates.size(); ++i)
      if (s.rates[i].kind == kind && s.rates[i].value == value) return Padded(static_cast<int64_t>(i) + 1, 2);
  throw RateNotProgrammed{};
}

std::string TaxLabel(const PrinterState& s, const std::string& code) {
  if (code.size() == 2 && code[0] >= '0' && code[0] <= '9') {
    const size_t i = static_cast<size_t>(std::stoi(code)) - 1;
    if (i < s.rates.size()) {
      std::string v = FormatFixed(s.rates[i].value, 2);
      // Pads to five characters, so a rate of 500 shows as 05,00.
      if (v.size() < 5) v.insert(0, 5 - v.size(), '0');
      return std::string(1, s.rates[i].kind) + v + "%";
    }
  }
  return code;
}

// Service tax rates, fixed codes and unprogrammed indexes give 0. For a net of 1000 cents at 1800,
// the tax is 1000 * 1800 / 10000 = 180.
int64_t SalesTaxOf(const PrinterState& s, const std::string& code, int64_t net) {
  if (code.size() != 2 || code[0] < '0' || code[0] > '9') return 0;
  const size_t i = static_cast<size_t>(std::stoi(code)) - 1;
  if (i >= s.rates.size() || s.rates[i].kind != 'T') return 0;
  return ScaleDown(net * s.rates[i].value, 10000, s.options.rounding);
}

int FormIndex(const PrinterState& s, std::string_view name) {
  for (size_t i = 0; i < s.forms.size(); ++i)
    if (SameName(s.forms[i].name, name)) return static_cast<int>(i);
  return -1;
}

int NamedIndex(const std::vector<NamedTotal>& list, std::string_view indexOrName) {
  // Two characters starting with a digit are taken as an index, so an entry with such a name
  // cannot be found by that name.
  if (indexOrName.size() == 2 && indexOrName[0] >= '0' && indexOrName[0] <= '9') {
    auto n = ParseFixed(indexOrName, 0, 2);
    // Unnamed slots count as absent even though the vector holds them. The range tests must stay
    // ahead of the element access they guard.
    if (!n || *n < 1 || *n > static_cast<int64_t>(list.size()) || list[*n - 1].name.empty()) return -1;
    return static_cast<int>(*n - 1);
  }
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i].name.empty() && SameName(list[i].name, indexOrName)) return static_cast<int>(i);
  return -1;
}

std::string Amount(int64_t cents) { return FormatFixed(cents, 2); }

// The symbol is kept in Windows-1252 while the labels it joins are UTF-8, so it is converted
// first.
std::string Currency(const PrinterState& s) { return Cp1252ToUtf8(s.options.currency); }

void PrintHeader(Ctx& c, std::string_view counters) {
  Tape& t = c.tape;
  t.Rule('=');
  for (const char* line : identity::kHeader) t.Center(line);
  t.Columns(std::string("CNPJ: ") + identity::kCnpj, std::string("IE: ") + identity::kIe);
  t.Line(std::string("IM: ") + identity::kIm);
  t.Rule('-');
  t.Columns(ShownDate(c.env.today) + " " + ShownTime(c.env.time), counters);
}

void PrintFooter(Ctx& c) {
  Tape& t = c.tape;
  t.Rule('-');
  t.Columns(std::string(identity::kBrand) + " " + identity::kModel,
            std::string("LOJA:") + identity::kStore + " CAIXA:" + identity::kRegister);
  if (!c.s.options.appId.empty()) t.ClientText(c.s.options.appId);
  t.Columns(std::string("SÉRIE: ") + identity::kSerial, ShownDate(c.env.today) + " " + ShownTime(c.env.time));
  t.Rule('=');
  t.Blank();
}

}  // namespace kelunord::simulator
