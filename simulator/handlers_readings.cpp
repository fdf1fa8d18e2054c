// Readings: X reading, Z reduction (closes the day), fiscal-memory readouts
// by date and by reduction range, printed or sent to the return file.
#include "simulator/cp1252.h"
#include "simulator/receipt.h"
#include "simulator/rules.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;

// Tax codes that do not depend on the programmed rates. TaxLines prints them after those rates, in
// this order, and uses each one as a key into the tax map, so a spelling that differs from the key
// a total is stored under would print as zero.
constexpr const char* kFixedTaxes[] = {"II", "FF", "NN", "SI", "SF", "SN"};

// Reads a missing key as zero, so a tax without a total still gets its line. It uses find because
// the map is const and a reading must not add entries to the printer's state.
int64_t Get(const std::map<std::string, int64_t>& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? 0 : it->second;
}

// A rate's code is its position plus one, padded to two places, so the rate at index 0 is looked
// up and printed as 01. Labels come from the rates in the present state, even when MemoryBody
// passes the totals of an old reduction.
void TaxLines(Tape& t, const PrinterState& s, const std::map<std::string, int64_t>& tax) {
  for (size_t i = 0; i < s.rates.size(); ++i) {
    const std::string code = Padded(static_cast<int64_t>(i) + 1, 2);
    t.Columns(code + " " + TaxLabel(s, code), Amount(Get(tax, code)));
  }
  for (const char* f : kFixedTaxes) t.Columns(f, Amount(Get(tax, f)));
}

// Shared by the X reading, the summary map and the Z reduction. It only reads the state, so Reduce
// has to call it before it clears the day.
void DayBody(Tape& t, const PrinterState& s) {
  const DayTotals& d = s.day;
  t.Columns("VENDA BRUTA DIÁRIA", Amount(d.gross));
  t.Columns("CANCELAMENTOS", Amount(d.cancellations));
  t.Columns("DESCONTOS", Amount(d.discounts));
  t.Columns("ACRÉSCIMOS", Amount(d.surcharges));
  // With gross 100.00, surcharges 5.00, cancellations 10.00 and discounts 3.00 the net sale
  // printed is 92.00.
  t.Columns("VENDA LÍQUIDA", Amount(d.gross + d.surcharges - d.cancellations - d.discounts));
  t.Rule('-');
  t.Line("TOTALIZADORES PARCIAIS");
  TaxLines(t, s, d.tax);
  t.Rule('-');
  t.Line("MEIOS DE PAGAMENTO");
  for (const PaymentForm& f : s.forms) t.Columns(Cp1252ToUtf8(f.name), Amount(f.dayTotal));
  t.Rule('-');
  t.Line("NÃO FISCAIS");
  t.Columns("SANGRIA", Amount(d.withdrawals));
  t.Columns("SUPRIMENTO", Amount(d.supplies));
  // Slots without a name are skipped but keep their number: if slot 2 is empty, the list goes from
  // 01 to 03.
  for (size_t i = 0; i < s.totalizers.size(); ++i)
    if (!s.totalizers[i].name.empty())
      t.Columns(Padded(static_cast<int64_t>(i) + 1, 2) + " " + Cp1252ToUtf8(s.totalizers[i].name),
                Amount(s.totalizers[i].dayTotal));
  t.Rule('-');
  t.Line("CONTADORES");
  const Counters& c = s.counters;
  t.Columns("COO  " + Padded(c.coo, 6) + "   GNF  " + Padded(c.gnf, 6), "CCF  " + Padded(c.ccf, 6));
  t.Columns("GRG  " + Padded(c.grg, 6) + "   CDC  " + Padded(c.cdc, 4), "CFC  " + Padded(c.cfc, 4));
  // CRZ is not a stored counter; it is the number of reductions held in the fiscal memory.
  t.Columns("CRZ  " + Padded(static_cast<int64_t>(s.reductions.size()), 4), "CRO  " + Padded(c.cro, 4));
  t.Columns("GRANDE TOTAL", Amount(c.grandTotal));
}


// The same reading into the return file, as Windows-1252 lines.
template <class Body>
void SendReading(Ctx& c, std::string_view title, Body body) {
  // The lines go to a local tape and not to c.tape. The model therefore sees nothing printed: it
  // adds no printed lines to the counter, and its own paper check does not refuse the reading.
  Tape t;
  t.Center(title);
  t.Rule('-');
  body(t);
  std::string text;
  // Tape lines are UTF-8 here. Each is converted and ended with CR LF, the last one included.
  for (const auto& l : t.Lines()) text += Utf8ToCp1252(l) + "\r\n";
  c.out.readout = text;
}

void LeituraX(Ctx& c) {
  PrintDocument(c, "LEITURA X", [&](Tape& t) { DayBody(t, c.s); });
}
void LeituraXSerial(Ctx& c) {
  SendReading(c, "LEITURA X", [&](Tape& t) { DayBody(t, c.s); });
}
void MapaResumo(Ctx& c) {
  PrintDocument(c, "MAPA RESUMO", [&](Tape& t) { DayBody(t, c.s); });
}

// Closes the day: the day's figures go into the fiscal memory as a new
// reduction and start again from zero.
void Reduce(Ctx& c) {
  // The order of these checks decides what the caller is told when several apply: a full memory is
  // reported before a closed day.
  RequirePaper(c);
  RequireNoDocument(c);
  if (c.s.MemoryFull()) throw Refused{status::kMemoryFull};
  if (DayClosed(c.s, c.env)) throw Refused{status::kDayClosed};
  PrinterState& s = c.s;
  Reduction r;
  // Numbers start at 1 and follow the list's length, so with 41 reductions stored this one is 42.
  // This holds only while entries are never removed.
  r.number = static_cast<int32_t>(s.reductions.size()) + 1;
  // A day that already has a date keeps it even if the clock has passed midnight; a day without
  // one is closed under today's date.
  r.movementDate = s.day.date ? s.day.date : c.env.today;
  // Printing comes first because DayBody reads the live day totals, which are cleared below. At
  // this point r holds only its number and movement date.
  PrintDocument(c, "REDUÇÃO Z", [&](Tape& t) {
    t.Columns("MOVIMENTO DO DIA", ShownDate(r.movementDate));
    t.Columns("CONTADOR DE REDUÇÕES Z", Padded(r.number, 4));
    t.Rule('-');
    DayBody(t, s);
  });
  // The counters are copied after printing, so the record includes whatever PrintDocument did to
  // them.
  r.date = c.env.today;
  r.time = c.env.time;
  r.coo = s.counters.coo;
  r.grandTotal = s.counters.grandTotal;
  r.gross = s.day.gross;
  r.cancellations = s.day.cancellations;
  r.discounts = s.day.discounts;
  r.surcharges = s.day.surcharges;
  r.tax = s.day.tax;
  s.reductions.push_back(r);
  s.day = DayTotals{};
  // Forms, totalizers, reports and departments keep their day figures outside DayTotals, so they
  // need their own reset; otherwise the next day's reading would start with today's amounts.
  for (auto& f : s.forms) f.dayTotal = 0;
  for (auto* list : {&s.totalizers, &s.reports, &s.departments})
    for (auto& n : *list) n.dayTotal = 0, n.dayCount = 0;
  // Forgetting the last receipt keeps EstornoFormasPagamento from moving a payment of the closed
  // day between form totals that have just been set to zero.
  s.last = LastReceipt{};
}

// The clock is the host's: a date and time given here are checked, not set.
void ReducaoZ(Ctx& c) {
  const std::string date = c.p.Text(0), time = c.p.Text(1);
  if ((!date.empty() && !ParseDate(date)) || (!time.empty() && !ParseTime(time))) throw BadParameter{};
  Reduce(c);
}

// An X reading, then a supply when a value is given; opens the day.
void AberturaDoDia(Ctx& c) {
  const std::string value = c.p.Text(0);
  const int64_t supply = value.empty() ? 0 : Money(value);
  const std::string form = TextParam(c, 1, 16, false);
  // The form is only looked up: an unknown name refuses the call, an empty one is accepted.
  if (!form.empty() && FormIndex(c.s, form) < 0) throw Refused{status::kUnknownName};
  // The day is checked and the movement started before the reading, so the reading already belongs
  // to the opened day.
  RequireFiscalDay(c);
  StartMovement(c);
  LeituraX(c);
  // The supply follows the reading and is added after its own document, so the opening X reading
  // does not include it; the next reading does.
  if (supply > 0) {
    PrintCashDocument(c, "SUPRIMENTO", "VALOR " + Currency(c.s), supply);
    c.s.day.supplies += supply;
  }
}

// --- fiscal-memory readouts
struct Range {
  // Tells what first and last hold: yyyymmdd dates or reduction numbers. Both ends belong to the
  // range.
  bool byDate = true;
  int32_t first = 0, last = 0;
  // Stays true for the functions without a type argument, which therefore print the full form.
  bool complete = true;
};

Range ReadRange(Ctx& c, bool byDate, bool withType) {
  Range r;
  r.byDate = byDate;
  const std::string a = c.p.Text(0), b = c.p.Text(1);
  if (byDate) {
    auto x = ParseDate(a), y = ParseDate(b);
    if (!x || !y) throw BadParameter{};
    r.first = *x, r.last = *y;
  } else {
    auto x = ParseFixed(a, 0, 4), y = ParseFixed(b, 0, 4);
    if (!x || !y) throw BadParameter{};
    r.first = static_cast<int32_t>(*x), r.last = static_cast<int32_t>(*y);
  }
  // Equal ends are accepted and select a single date or reduction number.
  if (r.first > r.last) throw BadParameter{};
  if (withType) {
    const std::string type = c.p.Text(2);
    // Any other type is refused and does not fall back to the full form.
    if (!SameName(type, "c") && !SameName(type, "s")) throw BadParameter{};
    r.complete = SameName(type, "c");
  }
  return r;
}

void MemoryBody(Tape& t, const PrinterState& s, const Range& range) {
  if (range.byDate)
    t.Columns("PERÍODO", ShownDate(range.first) + " a " + ShownDate(range.last));
  else
    t.Columns("REDUÇÕES", Padded(range.first, 4) + " a " + Padded(range.last, 4));
  int count = 0;
  for (const Reduction& r : s.reductions) {
    // Dates are compared as plain integers, which works because yyyymmdd sorts by time: 20240131
    // is below 20240201. The key is the day of the movement, not the day the reduction was made.
    const int32_t key = range.byDate ? r.movementDate : r.number;
    if (key < range.first || key > range.last) continue;
    ++count;
    t.Rule('-');
    t.Columns("CRZ " + Padded(r.number, 4) + "  " + ShownDate(r.movementDate), "COO " + Padded(r.coo, 6));
    t.Columns("VENDA BRUTA", Amount(r.gross));
    if (range.complete) {
      t.Columns("CANCELAMENTOS", Amount(r.cancellations));
      t.Columns("DESCONTOS", Amount(r.discounts));
      t.Columns("ACRÉSCIMOS", Amount(r.surcharges));
      TaxLines(t, s, r.tax);
    }
    t.Columns("GRANDE TOTAL", Amount(r.grandTotal));
  }
  t.Rule('-');
  // A range that matches nothing is not an error; it gives a reading with a count of 0.
  t.Columns("REDUÇÕES NO PERÍODO", std::to_string(count));
}

template <bool ByDate, bool Serial, bool WithType>
void MemoryReadout(Ctx& c) {
  // The range is parsed before anything is produced, so bad limits leave neither paper lines nor a
  // readout.
  const Range range = ReadRange(c, ByDate, WithType);
  auto body = [&](Tape& t) { MemoryBody(t, c.s, range); };
  if (Serial) SendReading(c, "LEITURA DA MEMÓRIA FISCAL", body);
  else PrintDocument(c, "LEITURA DA MEMÓRIA FISCAL", body);
}

// Some functions share a handler. Those mapped straight to Reduce do not have their arguments
// looked at, while ReducaoZ checks its date and time first.
constexpr HandlerRow kRows[] = {
    {DriverFnId::Kelunord_FI_LeituraX, LeituraX},
    {DriverFnId::Kelunord_FI_LeituraXSerial, LeituraXSerial},
    {DriverFnId::Kelunord_FI_MapaResumo, MapaResumo},
    {DriverFnId::Kelunord_FI_MapaResumoMFD, MapaResumo},
    {DriverFnId::Kelunord_FI_ReducaoZ, ReducaoZ},
    {DriverFnId::Kelunord_FI_ReducaoZImpAntiga, Reduce},
    {DriverFnId::Kelunord_FI_FechamentoDoDia, Reduce},
    {DriverFnId::Kelunord_FI_AberturaDoDia, AberturaDoDia},
    {DriverFnId::Kelunord_FI_LeituraMemoriaFiscalData, MemoryReadout<true, false, false>},
    {DriverFnId::Kelunord_FI_LeituraMemoriaFiscalReducao, MemoryReadout<false, false, false>},
    {DriverFnId::Kelunord_FI_LeituraMemoriaFiscalSerialData, MemoryReadout<true, true, false>},
    {DriverFnId::Kelunord_FI_LeituraMemoriaFiscalSerialReducao, MemoryReadout<false, true, false>},
    {DriverFnId::Kelunord_FI_LeituraMemoriaFiscalDataMFD, MemoryReadout<true, false, true>},
    {DriverFnId::Kelunord_FI_LeituraMemoriaFiscalReducaoMFD, MemoryReadout<false, false, true>},
    {DriverFnId::Kelunord_FI_LeituraMemoriaFiscalSerialDataMFD, MemoryReadout<true, true, true>},
    {DriverFnId::Kelunord_FI_LeituraMemoriaFiscalSerialReducaoMFD, MemoryReadout<false, true, true>},
};

}  // namespace

std::span<const HandlerRow> ReadingHandlers() { return kRows; }

}  // namespace kelunord::simulator
