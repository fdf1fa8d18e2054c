// Queries: identity, clock, counters, totals and programming, answered as
// fixed-width texts (money in cents: 14 digits, grand totals 18).
#include "simulator/cp1252.h"
#include "simulator/rules.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;
namespace id = identity;

// Money as 14 digits of cents: 1234 becomes 00000000001234.
std::string M14(int64_t cents) { return Padded(cents, 14); }
std::string M18(int64_t cents) { return Padded(cents, 18); }
// Puts a comma before each part except the first, so there is no trailing comma; an empty list
// gives an empty text.
std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return out;
}
// The result is exactly width bytes: longer text is cut, shorter text is filled with spaces on the
// right. PIX at width 16 gets 13 spaces.
std::string PaddedText(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

// Null until the first reduction. The pointer refers into the vector, so use it before anything
// adds a reduction.
const Reduction* LastReduction(const PrinterState& s) { return s.reductions.empty() ? nullptr : &s.reductions.back(); }

// Whole minutes since createdAt: 119 seconds count as 1. A clock behind createdAt gives 0, and the
// upper bound of 9999 keeps the answer within its four digits.
int64_t MinutesOn(const Ctx& c) {
  const int64_t m = (static_cast<int64_t>(c.env.now) - c.s.createdAt) / 60;
  return std::min<int64_t>(std::max<int64_t>(m, 0), 9999);
}

// Kind 0 selects every rate, otherwise only those with that letter; indexes chooses slot numbers
// instead of values. With T 1800 in slot 1 and S 500 in slot 2, asking for S gives 0500, or 02
// with indexes.
std::string Rates(const PrinterState& s, char kind, bool indexes) {
  std::vector<std::string> parts;
  // The loop counter runs over the full list, so the number written is the real slot and not the
  // position among the selected rates.
  for (size_t i = 0; i < s.rates.size(); ++i)
    if (kind == 0 || s.rates[i].kind == kind)
      parts.push_back(indexes ? Padded(static_cast<int64_t>(i) + 1, 2) : Padded(s.rates[i].value, 4));
  return Joined(parts);
}

// Per form: name (16 columns), day total (14 digits), linkable (0/1).
std::string Forms(const PrinterState& s) {
  std::vector<std::string> parts;
  // Each form takes 16 + 14 + 1 = 31 columns, so a caller can cut the text by position even when a
  // name contains a comma.
  for (const PaymentForm& f : s.forms) parts.push_back(PaddedText(f.name, 16) + M14(f.dayTotal) + (f.linkable ? "1" : "0"));
  return Joined(parts);
}

// Per programmed totalizer: index, count (4), total (14), name (19 columns).
std::string Totalizers(const PrinterState& s) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < s.totalizers.size(); ++i) {
    const NamedTotal& t = s.totalizers[i];
    // Unnamed slots are left out, but the index in front of each entry still gives the true slot.
    // An entry has 2 + 4 + 14 + 19 = 39 columns.
    if (t.name.empty()) continue;
    parts.push_back(Padded(static_cast<int64_t>(i) + 1, 2) + Padded(t.dayCount, 4) + M14(t.dayTotal) + PaddedText(t.name, 19));
  }
  return Joined(parts);
}

// Names are not padded, so entries vary in length. Unnamed slots are skipped; with withIndex a
// name in slot 3 is preceded by 03, otherwise its slot cannot be told from the answer.
std::string Names(const std::vector<NamedTotal>& list, bool withIndex) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i].name.empty()) parts.push_back((withIndex ? Padded(static_cast<int64_t>(i) + 1, 2) : "") + list[i].name);
  return Joined(parts);
}

// The general counter comes first, then one count per named totalizer. It skips the same slots in
// the same order as Names, so the first count after gnf belongs to the first name listed there.
std::string NonFiscalCounters(const PrinterState& s) {
  std::vector<std::string> parts{Padded(s.counters.gnf, 6)};
  for (const NamedTotal& t : s.totalizers)
    if (!t.name.empty()) parts.push_back(Padded(t.dayCount, 4));
  return Joined(parts);
}

// The 16 rate slots, then II FF NN SI SF SN, then withdrawals, supplies,
// non-fiscal total, cancellations, discounts and surcharges.
std::string PartialTotals(const PrinterState& s) {
  // A code without sales today has no entry in the map and counts as zero. find is used because
  // operator[] would insert and cannot be called on a const map.
  auto get = [&](const std::string& k) {
    auto it = s.day.tax.find(k);
    return it == s.day.tax.end() ? 0 : it->second;
  };
  std::vector<std::string> parts;
  // Every slot is written, programmed or not, so the later fields keep their places. With 16 slots
  // the answer has 28 fields of 14 digits and 27 commas, 419 characters.
  for (int i = 1; i <= kMaxRates; ++i) parts.push_back(M14(get(Padded(i, 2))));
  for (const char* f : {"II", "FF", "NN", "SI", "SF", "SN"}) parts.push_back(M14(get(f)));
  const DayTotals& d = s.day;
  // The order of this list is the order of the fields in the answer.
  for (int64_t v : {d.withdrawals, d.supplies, d.nonFiscal, d.cancellations, d.discounts, d.surcharges})
    parts.push_back(M14(v));
  return Joined(parts);
}

// Number (4), COO (6), grand total (18), gross, cancellations, discounts,
// surcharges (14 each), movement date, reduction date, reduction time.
std::string ReductionData(const PrinterState& s) {
  // A default Reduction supplies the fields when there has been none, so the answer keeps its full
  // layout. It is declared here because r may refer to it until the return.
  Reduction none;
  const Reduction& r = s.reductions.empty() ? none : s.reductions.back();
  return Joined({Padded(r.number, 4), Padded(r.coo, 6), M18(r.grandTotal), M14(r.gross), M14(r.cancellations),
                 M14(r.discounts), M14(r.surcharges), DdMmYy(r.movementDate), DdMmYy(r.date), HhMmSs(r.time)});
}

// Accepts a fiscal or a non-fiscal receipt and refuses other states. It returns a reference to the
// live document, so a total taken from it reflects the items so far.
const Document& OpenReceiptDoc(Ctx& c) {
  if (c.s.doc.kind != DocKind::Fiscal && c.s.doc.kind != DocKind::NonFiscal) throw Refused{status::kNotInThisState};
  return c.s.doc;
}

// Finds the form named in parameter 0 and lets the callback turn it into the answer text, which
// keeps lookup and refusal in one place.
template <class F>
void ByFormName(Ctx& c, F answer) {
  const int i = FormIndex(c.s, TextParam(c, 0, 16, true));
  if (i < 0) throw Refused{status::kUnknownName};
  // Parameter 0 holds the caller's name, so the answer must start at parameter 1.
  c.out.firstOutput = 1;
  c.Answer(answer(c.s.forms[static_cast<size_t>(i)]));
}

void ValorFormaPagamento(Ctx& c) {
  ByFormName(c, [](const PaymentForm& f) { return M14(f.dayTotal); });
}

// Works like ByFormName but searches the totalizers, whose names may have 19 characters instead of
// 16.
void ValorTotalizadorNaoFiscal(Ctx& c) {
  const int i = NamedIndex(c.s.totalizers, TextParam(c, 0, 19, true));
  if (i < 0) throw Refused{status::kUnknownName};
  c.out.firstOutput = 1;
  c.Answer(M14(c.s.totalizers[static_cast<size_t>(i)].dayTotal));
}

// Each Answer call fills the next output, so the date must come before the time.
void DataHoraImpressora(Ctx& c) {
  c.Answer(DdMmYy(c.env.today));
  c.Answer(HhMmSs(c.env.time));
}

void DataHoraReducao(Ctx& c) {
  const Reduction* r = LastReduction(c.s);
  // Before the first reduction both helpers receive 0, so the two outputs are still answered.
  c.Answer(DdMmYy(r ? r->date : 0));
  c.Answer(HhMmSs(r ? r->time : 0));
}

void DataMovimento(Ctx& c) {
  const Reduction* r = LastReduction(c.s);
  // Takes the current day's date if a day has started, else the movement date of the last
  // reduction, else 0. A day date of 0 means no movement has begun.
  c.Answer(DdMmYy(c.s.day.date ? c.s.day.date : r ? r->movementDate : 0));
}

// The serial number written as hexadecimal digits, and back.
void NumeroSerieCriptografado(Ctx& c) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The high four bits give the first digit and the low four the second: K is 0x4B and becomes 4B.
  // The unsigned type matters, because a negative char would index before the digit table.
  for (unsigned char ch : std::string(id::kSerial)) out += std::string{hex[ch >> 4], hex[ch & 15]};
  c.Answer(out);
}

void NumeroSerieDescriptografado(Ctx& c) {
  const std::string in = TextParam(c, 0, 64, true);
  // Each byte needs two digits, so an odd length cannot be decoded; the check also keeps in[i + k]
  // within the text.
  if (in.size() % 2) throw BadParameter{};
  std::string out;
  for (size_t i = 0; i < in.size(); i += 2) {
    int v = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char h = in[i + k];
      // Accepts digits and letters of either case; -1 marks anything else. For 4B, v becomes 4 and
      // then 4 * 16 + 11 = 75, the letter K.
      const int d = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
      // Thrown before Answer is called, so a bad digit late in the text leaves no partial answer.
      if (d < 0) throw BadParameter{};
      v = v * 16 + d;
    }
    out += static_cast<char>(v);
  }
  // The input text is parameter 0, so the result goes to the one after it.
  c.out.firstOutput = 1;
  c.Answer(out);
}

// The sales tax of the open receipt, else of the last one.
void TotalIcmsCupom(Ctx& c) {
  int64_t tax = 0;
  if (c.s.doc.kind == DocKind::Fiscal) {
    // The open receipt is summed item by item from net values, so discounts or surcharges already
    // on an item count.
    for (const Item& i : c.s.doc.items) tax += SalesTaxOf(c.s, i.tax, i.Net());
  } else {
    // The last receipt keeps only one net sum per tax code, so the tax is worked out per code.
    // This branch also answers while a non-fiscal document or a report is open.
    for (const auto& [code, net] : c.s.last.tax) tax += SalesTaxOf(c.s, code, net);
  }
  c.Answer(M14(tax));
}

void InicioFimCOOsMFD(Ctx& c) {
  // With no movement today there is no first number, so both outputs give the current counter.
  c.Answer(Padded(c.s.day.date ? c.s.day.firstCoo : c.s.counters.coo, 6));
  c.Answer(Padded(c.s.counters.coo, 6));
}

void InicioFimGTsMFD(Ctx& c) {
  // Same rule as for the COOs: without a day in progress, start and end are equal.
  c.Answer(M18(c.s.day.date ? c.s.day.startGrandTotal : c.s.counters.grandTotal));
  c.Answer(M18(c.s.counters.grandTotal));
}

// Bits of the rate slots that hold service-tax rates: slots 1-8, then 9-16.
void FlagsVinculacaoIss(Ctx& c) {
  int32_t low = 0, high = 0;
  // Slot 1 sets bit 0 of the first value and slot 9 bit 0 of the second. A service-tax rate in
  // slot 10 has i = 9, which gives bit 1 of the second value, so the answer is 0 and 2.
  for (size_t i = 0; i < c.s.rates.size(); ++i)
    if (c.s.rates[i].kind == 'S') (i < 8 ? low : high) |= 1 << (i % 8);
  c.out.ints = {low, high};
}

// The bits are independent and are combined with OR, so several can be set together. Nothing is
// stored: each is derived from the state at the time of the call.
void FlagsFiscais(Ctx& c) {
  namespace st = status;
  int32_t f = 0;
  if (c.s.doc.kind == DocKind::Fiscal) f |= st::kFlagReceiptOpen;
  // The comparison relies on the order of the Stage values: Paying and everything after it counts.
  // This bit is never set without the receipt-open bit.
  if (c.s.doc.kind == DocKind::Fiscal && c.s.doc.stage >= Stage::Paying) f |= st::kFlagPaying;
  if (c.s.options.summerTime) f |= st::kFlagSummerTime;
  if (DayClosed(c.s, c.env)) f |= st::kFlagDayClosed;
  if (ReductionPending(c.s, c.env)) f |= st::kFlagReductionPending;
  // Set while a receipt is open, and after it closes for as long as the last one is still marked
  // cancellable.
  if (c.s.doc.kind == DocKind::Fiscal || c.s.last.cancellable) f |= st::kFlagCanCancel;
  if (c.s.MemoryFull()) f |= st::kFlagMemoryFull;
  c.out.ints = {f};
}

// Returns the fallback for a switch that was never programmed, and does not create the key. The
// callers choose the default: 1 for the low-paper sensor, 0 for the cut and the two-hour
// cancellation.
int64_t Setting(const PrinterState& s, const std::string& key, int64_t fallback) {
  auto it = s.options.settings.find(key);
  return it == s.options.settings.end() ? fallback : it->second;
}

// Reported as the total size and used as the base for the free size, where every 16 printed lines
// take one unit: 1600 lines leave 130972.
constexpr int64_t kMemoryKilobytes = 131072;

// Printing time is derived from printed lines at 600 a minute, so 1200 lines give 0002; the cap of
// 9999 keeps it to four digits. The remaining reductions are the capacity minus those already
// made.
constexpr HandlerRow kRows[] = {
    // identity
    {DriverFnId::Kelunord_FI_NumeroSerie, [](Ctx& c) { c.Answer(id::kSerial); }},
    {DriverFnId::Kelunord_FI_NumeroSerieMFD, [](Ctx& c) { c.Answer(id::kSerial); }},
    {DriverFnId::Kelunord_FI_NumeroSerieMemoriaMFD, [](Ctx& c) { c.Answer(id::kMemorySerial); }},
    {DriverFnId::Kelunord_FI_NumeroSerieCriptografado, NumeroSerieCriptografado},
    {DriverFnId::Kelunord_FI_NumeroSerieDescriptografado, NumeroSerieDescriptografado},
    {DriverFnId::Kelunord_FI_VersaoFirmware, [](Ctx& c) { c.Answer(id::kFirmware); }},
    {DriverFnId::Kelunord_FI_VersaoFirmwareMFD, [](Ctx& c) { c.Answer(id::kFirmwareLong); }},
    {DriverFnId::Kelunord_FI_NumeroCaixa, [](Ctx& c) { c.Answer(id::kRegister); }},
    {DriverFnId::Kelunord_FI_NumeroLoja, [](Ctx& c) { c.Answer(id::kStore); }},
    {DriverFnId::Kelunord_FI_CGC_IE, [](Ctx& c) { c.Answer(id::kCnpj), c.Answer(id::kIe); }},
    {DriverFnId::Kelunord_FI_CNPJMFD, [](Ctx& c) { c.Answer(id::kCnpj); }},
    {DriverFnId::Kelunord_FI_InscricaoEstadualMFD, [](Ctx& c) { c.Answer(id::kIe); }},
    {DriverFnId::Kelunord_FI_InscricaoMunicipalMFD, [](Ctx& c) { c.Answer(id::kIm); }},
    {DriverFnId::Kelunord_FI_UFProprietarioMFD, [](Ctx& c) { c.Answer(id::kUf); }},
    {DriverFnId::Kelunord_FI_ClicheProprietario,
     [](Ctx& c) {
       std::string text;
       // Each header line is padded to the full tape width and no separator is added, so the
       // caller splits the text by column count.
       for (const char* l : id::kHeader) text += PaddedText(l, kTapeColumns);
       c.Answer(text);
     }},
    {DriverFnId::Kelunord_FI_MarcaModeloTipoImpressoraMFD,
     [](Ctx& c) { c.Answer(id::kBrand), c.Answer(id::kModel), c.Answer(id::kType); }},
    {DriverFnId::Kelunord_FI_ModeloImpressora, [](Ctx& c) { c.Answer(std::string(id::kBrand) + " " + id::kModel); }},
    {DriverFnId::Kelunord_FI_VerificaTipoImpressora, [](Ctx& c) { c.out.ints = {2}; }},  // thermal tape
    {DriverFnId::Kelunord_FI_VerificaModoOperacao, [](Ctx& c) { c.Answer("1"); }},    // normal
    {DriverFnId::Kelunord_FI_VerificaEpromConectada, [](Ctx& c) { c.Answer("1"); }},
    // clock
    {DriverFnId::Kelunord_FI_DataHoraImpressora, DataHoraImpressora},
    {DriverFnId::Kelunord_FI_DataHoraReducao, DataHoraReducao},
    {DriverFnId::Kelunord_FI_DataMovimento, DataMovimento},
    {DriverFnId::Kelunord_FI_DataMovimentoUltimaReducaoMFD,
     [](Ctx& c) { c.Answer(DdMmYy(LastReduction(c.s) ? LastReduction(c.s)->movementDate : 0)); }},
    {DriverFnId::Kelunord_FI_DataHoraUltimoDocumentoMFD,
     [](Ctx& c) { c.Answer(DdMmYy(c.s.lastDocDate) + HhMmSs(c.s.lastDocDate ? c.s.lastDocTime : 0)); }},
    {DriverFnId::Kelunord_FI_MinutosLigada, [](Ctx& c) { c.Answer(Padded(MinutesOn(c), 4)); }},
    {DriverFnId::Kelunord_FI_TempoOperacionalMFD, [](Ctx& c) { c.Answer(Padded(MinutesOn(c), 4)); }},
    {DriverFnId::Kelunord_FI_MinutosImprimindo,
     [](Ctx& c) { c.Answer(Padded(std::min<int64_t>(c.s.counters.linesPrinted / 600, 9999), 4)); }},
    {DriverFnId::Kelunord_FI_MinutosEmitindoDocumentosFiscaisMFD,
     [](Ctx& c) { c.Answer(Padded(std::min<int64_t>(c.s.counters.linesPrinted / 600, 9999), 4)); }},
    {DriverFnId::Kelunord_FI_TempoRestanteComprovanteMFD, [](Ctx& c) { c.Answer("0000"); }},
    // counters
    {DriverFnId::Kelunord_FI_NumeroCupom, [](Ctx& c) { c.Answer(Padded(c.s.counters.coo, 6)); }},
    {DriverFnId::Kelunord_FI_ContadorCupomFiscalMFD, [](Ctx& c) { c.Answer(Padded(c.s.counters.ccf, 6)); }},
    {DriverFnId::Kelunord_FI_NumeroOperacoesNaoFiscais, [](Ctx& c) { c.Answer(Padded(c.s.counters.gnf, 6)); }},
    {DriverFnId::Kelunord_FI_ContadorRelatoriosGerenciaisMFD, [](Ctx& c) { c.Answer(Padded(c.s.counters.grg, 6)); }},
    {DriverFnId::Kelunord_FI_ContadorComprovantesCreditoMFD, [](Ctx& c) { c.Answer(Padded(c.s.counters.cdc, 4)); }},
    {DriverFnId::Kelunord_FI_NumeroCuponsCancelados, [](Ctx& c) { c.Answer(Padded(c.s.counters.cfc, 4)); }},
    {DriverFnId::Kelunord_FI_ContadorOperacoesNaoFiscaisCanceladasMFD,
     [](Ctx& c) { c.Answer(Padded(c.s.counters.cnc, 4)); }},
    {DriverFnId::Kelunord_FI_NumeroReducoes,
     [](Ctx& c) { c.Answer(Padded(static_cast<int64_t>(c.s.reductions.size()), 4)); }},
    {DriverFnId::Kelunord_FI_ReducoesRestantesMFD,
     [](Ctx& c) { c.Answer(Padded(c.s.capacity - static_cast<int64_t>(c.s.reductions.size()), 4)); }},
    {DriverFnId::Kelunord_FI_NumeroIntervencoes, [](Ctx& c) { c.Answer(Padded(c.s.counters.cro, 4)); }},
    {DriverFnId::Kelunord_FI_NumeroSubstituicoesProprietario, [](Ctx& c) { c.Answer("0000"); }},
    {DriverFnId::Kelunord_FI_ContadorBilhetePassagem, [](Ctx& c) { c.Answer(Padded(c.s.counters.tickets, 6)); }},
    {DriverFnId::Kelunord_FI_ContadorFitaDetalheMFD,
     [](Ctx& c) { c.Answer(Padded(static_cast<int64_t>(c.s.reductions.size()) + 1, 6)); }},
    {DriverFnId::Kelunord_FI_ComprovantesNaoFiscaisNaoEmitidosMFD, [](Ctx& c) { c.Answer("0000"); }},
    {DriverFnId::Kelunord_FI_ContadoresTotalizadoresNaoFiscais, [](Ctx& c) { c.Answer(NonFiscalCounters(c.s)); }},
    {DriverFnId::Kelunord_FI_ContadoresTotalizadoresNaoFiscaisMFD, [](Ctx& c) { c.Answer(NonFiscalCounters(c.s)); }},
    {DriverFnId::Kelunord_FI_InicioFimCOOsMFD, InicioFimCOOsMFD},
    // totals
    {DriverFnId::Kelunord_FI_GrandeTotal, [](Ctx& c) { c.Answer(M18(c.s.counters.grandTotal)); }},
    {DriverFnId::Kelunord_FI_GrandeTotalUltimaReducaoMFD,
     [](Ctx& c) { c.Answer(M18(LastReduction(c.s) ? LastReduction(c.s)->grandTotal : 0)); }},
    {DriverFnId::Kelunord_FI_InicioFimGTsMFD, InicioFimGTsMFD},
    {DriverFnId::Kelunord_FI_VendaBruta, [](Ctx& c) { c.Answer(M14(c.s.day.gross)); }},
    {DriverFnId::Kelunord_FI_Cancelamentos, [](Ctx& c) { c.Answer(M14(c.s.day.cancellations)); }},
    {DriverFnId::Kelunord_FI_Descontos, [](Ctx& c) { c.Answer(M14(c.s.day.discounts)); }},
    {DriverFnId::Kelunord_FI_Acrescimos, [](Ctx& c) { c.Answer(M14(c.s.day.surcharges)); }},
    {DriverFnId::Kelunord_FI_SubTotal, [](Ctx& c) { c.Answer(M14(OpenReceiptDoc(c).Total())); }},
    {DriverFnId::Kelunord_FI_SubTotalComprovanteNaoFiscalMFD,
     [](Ctx& c) { c.Answer(M14(RequireDocument(c, DocKind::NonFiscal).Total())); }},
    {DriverFnId::Kelunord_FI_UltimoItemVendido,
     [](Ctx& c) {
       // Items count from 1, so the number of items is also the number of the last one. Without an
       // open fiscal receipt the answer is 000 and not a refusal.
       c.Answer(Padded(c.s.doc.kind == DocKind::Fiscal ? static_cast<int64_t>(c.s.doc.items.size()) : 0, 3));
     }},
    {DriverFnId::Kelunord_FI_ValorPagoUltimoCupom, [](Ctx& c) { c.Answer(M14(c.s.last.paid)); }},
    {DriverFnId::Kelunord_FI_TotalIcmsCupom, TotalIcmsCupom},
    {DriverFnId::Kelunord_FI_ValorFormaPagamento, ValorFormaPagamento},
    {DriverFnId::Kelunord_FI_ValorFormaPagamentoMFD, ValorFormaPagamento},
    {DriverFnId::Kelunord_FI_ValorTotalizadorNaoFiscal, ValorTotalizadorNaoFiscal},
    {DriverFnId::Kelunord_FI_ValorTotalizadorNaoFiscalMFD, ValorTotalizadorNaoFiscal},
    {DriverFnId::Kelunord_FI_VerificaTotalizadoresParciais, [](Ctx& c) { c.Answer(PartialTotals(c.s)); }},
    {DriverFnId::Kelunord_FI_VerificaTotalizadoresParciaisMFD, [](Ctx& c) { c.Answer(PartialTotals(c.s)); }},
    {DriverFnId::Kelunord_FI_DadosUltimaReducao, [](Ctx& c) { c.Answer(ReductionData(c.s)); }},
    {DriverFnId::Kelunord_FI_DadosUltimaReducaoMFD, [](Ctx& c) { c.Answer(ReductionData(c.s)); }},
    // programming
    {DriverFnId::Kelunord_FI_RetornoAliquotas, [](Ctx& c) { c.Answer(Rates(c.s, 0, false)); }},
    {DriverFnId::Kelunord_FI_VerificaAliquotasIss, [](Ctx& c) { c.Answer(Rates(c.s, 'S', false)); }},
    {DriverFnId::Kelunord_FI_VerificaAliquotasIssImpAntiga, [](Ctx& c) { c.Answer(Rates(c.s, 'S', false)); }},
    {DriverFnId::Kelunord_FI_VerificaIndiceAliquotasIss, [](Ctx& c) { c.Answer(Rates(c.s, 'S', true)); }},
    {DriverFnId::Kelunord_FI_VerificaIndiceAliquotasIssImpAntiga, [](Ctx& c) { c.Answer(Rates(c.s, 'S', true)); }},
    {DriverFnId::Kelunord_FI_FlagsVinculacaoIss, FlagsVinculacaoIss},
    {DriverFnId::Kelunord_FI_VerificaFormasPagamento, [](Ctx& c) { c.Answer(Forms(c.s)); }},
    {DriverFnId::Kelunord_FI_VerificaFormasPagamentoMFD, [](Ctx& c) { c.Answer(Forms(c.s)); }},
    {DriverFnId::Kelunord_FI_VerificaRecebimentoNaoFiscal, [](Ctx& c) { c.Answer(Totalizers(c.s)); }},
    {DriverFnId::Kelunord_FI_VerificaRecebimentoNaoFiscalMFD, [](Ctx& c) { c.Answer(Totalizers(c.s)); }},
    {DriverFnId::Kelunord_FI_VerificaTotalizadoresNaoFiscais, [](Ctx& c) { c.Answer(Names(c.s.totalizers, false)); }},
    {DriverFnId::Kelunord_FI_VerificaTotalizadoresNaoFiscaisMFD,
     [](Ctx& c) { c.Answer(Names(c.s.totalizers, false)); }},
    {DriverFnId::Kelunord_FI_VerificaRelatorioGerencialMFD, [](Ctx& c) { c.Answer(Names(c.s.reports, true)); }},
    {DriverFnId::Kelunord_FI_VerificaDepartamentos,
     [](Ctx& c) {
       std::vector<std::string> parts;
       // Departments without a name are included, unlike in Names, so the position in the answer
       // identifies the department.
       for (const NamedTotal& d : c.s.departments) parts.push_back(M14(d.dayTotal));
       c.Answer(Joined(parts));
     }},
    {DriverFnId::Kelunord_FI_SimboloMoeda, [](Ctx& c) { c.Answer(c.s.options.currency); }},
    {DriverFnId::Kelunord_FI_VerificaTruncamento, [](Ctx& c) { c.Answer(c.s.options.rounding ? "0" : "1"); }},
    {DriverFnId::Kelunord_FI_FlagsFiscais, FlagsFiscais},
    {DriverFnId::Kelunord_FI_VerificaReducaoZAutomatica, [](Ctx& c) { c.out.ints = {0}; }},
    {DriverFnId::Kelunord_FI_VerificaFlagCorteMFD,
     [](Ctx& c) { c.out.ints = {static_cast<int32_t>(Setting(c.s, "corte", 0))}; }},
    {DriverFnId::Kelunord_FI_VerificaSensorPoucoPapelMFD,
     [](Ctx& c) { c.Answer(std::to_string(Setting(c.s, "sensorPoucoPapel", 1))); }},
    {DriverFnId::Kelunord_FI_VerificaCancelamentoCupom2HorasMFD,
     [](Ctx& c) { c.Answer(std::to_string(Setting(c.s, "cancelamento2Horas", 0))); }},
    // memory
    {DriverFnId::Kelunord_FI_PercentualLivreMFD,
     [](Ctx& c) {
       const int64_t used = static_cast<int64_t>(c.s.reductions.size());
       // Multiplying before dividing keeps the percentage from falling to 0: a capacity of 2000
       // with 500 used gives 150000 / 2000 = 75. A capacity of 0 answers 0 instead of dividing by
       // zero.
       c.Answer(Padded(c.s.capacity > 0 ? (c.s.capacity - used) * 100 / c.s.capacity : 0, 3));
     }},
    {DriverFnId::Kelunord_FI_TamanhoTotalMFD, [](Ctx& c) { c.Answer(Padded(kMemoryKilobytes, 8)); }},
    {DriverFnId::Kelunord_FI_TotalLivreMFD,
     [](Ctx& c) { c.Answer(Padded(std::max<int64_t>(kMemoryKilobytes - c.s.counters.linesPrinted / 16, 0), 8)); }},
    {DriverFnId::Kelunord_FIR_VerificaMemoriaLivre, [](Ctx& c) { c.Answer("000512"); }},
};

}  // namespace

// Gives access to the table, which is otherwise private to its unnamed namespace; the rows are
// constant and last for the whole run.
std::span<const HandlerRow> QueryHandlers() { return kRows; }

}  // namespace kelunord::simulator
