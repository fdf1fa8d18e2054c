// Non-fiscal documents: non-fiscal receipts, withdrawal and supply, linked
// (credit or debit) receipts and management reports.
#include "simulator/cp1252.h"
#include "simulator/receipt.h"
#include "simulator/rules.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;

constexpr size_t kTextLength = 618, kMessageLength = 384, kFormLength = 16;

// For functions whose customer comes first, in arguments 0 to 2; the extended linked receipt takes
// it in 3 to 5 and reads it itself.
Customer CustomerParams(Ctx& c) {
  return Customer{TextParam(c, 0, 29, false), TextParam(c, 1, 30, false), TextParam(c, 2, 80, false)};
}

// An unknown name is refused by exception, so a caller that gets a result has a valid index into
// the totalizers.
int Totalizer(Ctx& c, size_t arg) {
  const std::string t = TextParam(c, arg, 19, true);
  const int i = NamedIndex(c.s.totalizers, t);
  if (i < 0) throw Refused{status::kUnknownName};
  return i;
}

// --- non-fiscal receipts
void AbreRecebimentoNaoFiscalMFD(Ctx& c) {
  OpenReceipt(c, DocKind::NonFiscal, "COMPROVANTE NÃO-FISCAL", CustomerParams(c));
}

void EfetuaRecebimentoNaoFiscalMFD(Ctx& c) {
  const int64_t value = MoneyParam(c, 1);
  RegisterNonFiscal(c, Totalizer(c, 0), value);
}

void CancelaItemNaoFiscalMFD(Ctx& c) { CancelItem(c, DocKind::NonFiscal, NumberParam(c.p.Text(0), 3)); }

void AcrescimoItemNaoFiscalMFD(Ctx& c) {
  const int32_t item = NumberParam(c.p.Text(0), 3);
  AdjustItem(c, DocKind::NonFiscal, item, SurchargeOrDiscount(c.p.Text(1)), c.p.Text(2), c.p.Text(3));
}

void CancelaAcrescimoNaoFiscalMFD(Ctx& c) {
  const int32_t item = NumberParam(c.p.Text(0), 3);
  CancelItemAdjustment(c, DocKind::NonFiscal, item, SurchargeOrDiscount(c.p.Text(1)));
}

// An empty value counts as zero without being parsed, so a client may leave out the surcharge or
// the discount.
bool IsZero(std::string_view value) { return value.empty() || ParseFixed(value, 2, 14) == 0; }

void IniciaFechamentoRecebimentoNaoFiscalMFD(Ctx& c) {
  // One type serves both amounts. The surcharge goes in before the discount, and a zero amount
  // makes no adjustment at all.
  const std::string type = c.p.Text(1), surcharge = c.p.Text(2), discount = c.p.Text(3);
  if (!IsZero(surcharge)) AdjustSubtotal(c, DocKind::NonFiscal, 'A', type, surcharge);
  if (!IsZero(discount)) AdjustSubtotal(c, DocKind::NonFiscal, 'D', type, discount);
  Totalize(c, DocKind::NonFiscal);
}

void SubTotalizaRecebimentoMFD(Ctx& c) { Subtotalize(c, DocKind::NonFiscal); }
void AcrescimoDescontoSubtotalRecebimentoMFD(Ctx& c) {
  AdjustSubtotal(c, DocKind::NonFiscal, SurchargeOrDiscount(c.p.Text(0)), c.p.Text(1), c.p.Text(2));
}
void CancelaAcrescimoDescontoSubtotalRecebimentoMFD(Ctx& c) {
  CancelSubtotalAdjustment(c, DocKind::NonFiscal, SurchargeOrDiscount(c.p.Text(0)));
}
void TotalizaRecebimentoMFD(Ctx& c) { Totalize(c, DocKind::NonFiscal); }

void FechaRecebimentoNaoFiscalMFD(Ctx& c) {
  Finish(c, DocKind::NonFiscal, TextParam(c, 0, kMessageLength, false));
}

void CancelaRecebimentoNaoFiscalMFD(Ctx& c) {
  CustomerParams(c);
  CancelNonFiscalReceipt(c);
}

// One call: totalizer, value, payment form (the first form when empty).
void RecebimentoNaoFiscal(Ctx& c) {
  const int64_t value = MoneyParam(c, 1);
  std::string form = TextParam(c, 2, kFormLength, false);
  // Looked up before the receipt is opened, so that an unknown totalizer is refused with nothing
  // printed and no receipt left open.
  const int totalizer = Totalizer(c, 0);
  if (form.empty() && !c.s.forms.empty()) form = c.s.forms[0].name;
  OpenReceipt(c, DocKind::NonFiscal, "COMPROVANTE NÃO-FISCAL", Customer{});
  RegisterNonFiscal(c, totalizer, value);
  Totalize(c, DocKind::NonFiscal);
  // The receipt has this one item and no adjustment, so paying the same value covers it in full
  // before Finish.
  PayByName(c, form, value, "");
  Finish(c, DocKind::NonFiscal, "");
}

// --- withdrawal and supply
void Sangria(Ctx& c) {
  const int64_t value = MoneyParam(c, 0);
  PrintCashDocument(c, "SANGRIA", "VALOR " + Currency(c.s), value);
  // Added after the printing, so an exception thrown there leaves the day's total as it was.
  c.s.day.withdrawals += value;
}

void Suprimento(Ctx& c) {
  const int64_t value = MoneyParam(c, 0);
  const std::string form = TextParam(c, 1, kFormLength, false);
  if (!form.empty() && FormIndex(c.s, form) < 0) throw Refused{status::kUnknownName};
  PrintCashDocument(c, "SUPRIMENTO", "VALOR " + Currency(c.s), value);
  c.s.day.supplies += value;
}

// --- linked receipts
void OpenLinked(Ctx& c, std::string_view title) {
  // The callers make their checks before coming here, because this takes a document number and
  // replaces the current document.
  const int32_t coo = NextCoo(c);
  c.s.doc = Document{};
  c.s.doc.kind = DocKind::Linked;
  c.s.doc.coo = coo;
  PrintHeader(c, "CDC:" + Padded(++c.s.counters.cdc, 4) + " COO:" + Padded(coo, 6));
  c.tape.Center(title);
  c.tape.Rule('-');
}

// A receipt number or day date of zero gives false. Otherwise the last receipt must not come
// before the day's first number: with firstCoo 120, a last receipt 118 gives false and 125 gives
// true.
bool LastReceiptOfThisMovement(const PrinterState& s) {
  return s.last.coo != 0 && s.day.date != 0 && s.last.coo >= s.day.firstCoo;
}

// Payment form, value (the whole payment when empty), receipt number (the
// last receipt's when empty), then the customer for the extended form.
void OpenLinkedForPayment(Ctx& c, size_t valueArg, size_t cooArg) {
  const std::string form = TextParam(c, 0, kFormLength, true);
  const std::string valueText = c.p.Text(valueArg), cooText = c.p.Text(cooArg);
  // Remembered apart from the number, so that a given value of zero is refused further down and
  // not taken as the whole payment.
  const bool valueGiven = !valueText.empty();
  const int64_t value = valueGiven ? Money(valueText) : 0;
  const int32_t coo = cooText.empty() ? 0 : NumberParam(cooText, 6);
  RequirePaper(c);
  RequireNoDocument(c);
  if (!LastReceiptOfThisMovement(c.s)) throw Refused{status::kNotInThisState};
  // coo is 0 when the argument was empty, which means the last receipt; any other number must be
  // exactly that receipt's.
  if (coo != 0 && coo != c.s.last.coo) throw Refused{status::kInvalidParameter};
  const int f = FormIndex(c.s, form);
  Payment* payment = nullptr;
  // Takes the first payment in this form that has no linked receipt yet, so two payments in the
  // same form are served by two calls, in list order.
  for (Payment& p : c.s.last.payments)
    if (SameName(p.form, form) && !p.linked && !payment) payment = &p;
  if (f < 0 || !c.s.forms[static_cast<size_t>(f)].linkable || !payment) throw Refused{status::kUnknownName};
  const int64_t amount = valueGiven ? value : payment->value;
  // A part of the payment is enough: of 5000, a value of 3000 passes and 6000 is refused.
  if (amount <= 0 || amount > payment->value) throw Refused{status::kAmountRefused};
  // The checks of this function are behind, so its state changes begin here. The flag covers the
  // whole payment even for a partial amount, so a later call passes over it. The pointer leads
  // into c.s.last.payments, which must not be resized before its last use below.
  payment->linked = true;
  OpenLinked(c, "COMPROVANTE CRÉDITO OU DÉBITO");
  c.tape.Columns("COO do cupom fiscal", Padded(c.s.last.coo, 6));
  c.tape.Columns(Cp1252ToUtf8(payment->form), Amount(amount));
  c.s.doc.title = payment->form;
  // Starts a new stored copy in place of the previous linked receipt's; the use and close handlers
  // append to it, so it grows into the complete receipt for a reprint.
  c.s.lastLinkedTape = c.tape.Lines();
}

void AbreComprovanteNaoFiscalVinculado(Ctx& c) { OpenLinkedForPayment(c, 1, 2); }
void AbreComprovanteNaoFiscalVinculadoMFD(Ctx& c) {
  TextParam(c, 3, 29, false);  // the customer: checked, not printed
  TextParam(c, 4, 30, false);
  TextParam(c, 5, 80, false);
  OpenLinkedForPayment(c, 1, 2);
}

void EstornoNaoFiscalVinculadoMFD(Ctx& c) {
  CustomerParams(c);
  RequirePaper(c);
  RequireNoDocument(c);
  // The reversal needs at least one payment of the last receipt that already has a linked receipt.
  bool anyLinked = false;
  for (const Payment& p : c.s.last.payments) anyLinked = anyLinked || p.linked;
  if (!LastReceiptOfThisMovement(c.s) || !anyLinked) throw Refused{status::kNotInThisState};
  // Opened with the same document kind as a linked receipt, so the same functions add its text and
  // close it.
  OpenLinked(c, "ESTORNO DE COMPROVANTE CRÉDITO OU DÉBITO");
  c.tape.Columns("COO do cupom fiscal", Padded(c.s.last.coo, 6));
  c.s.lastLinkedTape = c.tape.Lines();
}

void UsaComprovanteNaoFiscalVinculado(Ctx& c) {
  const std::string text = TextParam(c, 0, kTextLength, false);
  RequireDocument(c, DocKind::Linked);
  c.tape.ClientText(text);
  const auto& lines = c.tape.Lines();
  // Relies on the tape holding just this call's lines; lines left from an earlier call would be
  // stored twice.
  c.s.lastLinkedTape.insert(c.s.lastLinkedTape.end(), lines.begin(), lines.end());
}

void FechaComprovanteNaoFiscalVinculado(Ctx& c) {
  RequireDocument(c, DocKind::Linked);
  // The footer is printed before the tape is copied, so a reprint includes it; the document is
  // reset last, which marks it closed.
  PrintFooter(c);
  const auto& lines = c.tape.Lines();
  c.s.lastLinkedTape.insert(c.s.lastLinkedTape.end(), lines.begin(), lines.end());
  c.s.doc = Document{};
}

void PrintLinkedAgain(Ctx& c, std::string_view title) {
  RequirePaper(c);
  RequireNoDocument(c);
  if (c.s.lastLinkedTape.empty()) throw Refused{status::kNotInThisState};
  c.tape.Rule('=');
  c.tape.Center(title);
  // The heading and the repeated lines are not added to the stored copy, so further reprints draw
  // on the same lines until another linked receipt opens.
  c.tape.Append(c.s.lastLinkedTape);
}
void SegundaViaNaoFiscalVinculadoMFD(Ctx& c) { PrintLinkedAgain(c, "SEGUNDA VIA"); }
void ReimpressaoNaoFiscalVinculadoMFD(Ctx& c) { PrintLinkedAgain(c, "REIMPRESSÃO"); }

// --- management reports
void OpenReport(Ctx& c, int report) {
  // Both checks come before NextCoo, so a refused opening uses up no number.
  RequirePaper(c);
  RequireNoDocument(c);
  const int32_t coo = NextCoo(c);
  c.s.doc = Document{};
  c.s.doc.kind = DocKind::Report;
  c.s.doc.coo = coo;
  // report must be an existing index: one caller has it from NamedIndex and refuses a negative
  // result, the other passes 0 and so needs at least one report defined.
  NamedTotal& r = c.s.reports[static_cast<size_t>(report)];
  c.s.doc.title = r.name;
  r.dayCount += 1;
  PrintHeader(c, "GRG:" + Padded(++c.s.counters.grg, 6) + " COO:" + Padded(coo, 6));
  c.tape.Center("RELATÓRIO GERENCIAL");
  c.tape.Center(Cp1252ToUtf8(r.name));
  c.tape.Rule('-');
}

// Prints text on the open report, opening the first report when none is open.
void ReportText(Ctx& c) {
  const std::string text = TextParam(c, 0, kTextLength, false);
  // Any open document is left alone here; RequireDocument then refuses it unless it is a report.
  if (c.s.doc.kind == DocKind::None) OpenReport(c, 0);
  RequireDocument(c, DocKind::Report);
  c.tape.ClientText(text);
}

void AbreRelatorioGerencialMFD(Ctx& c) {
  const int r = NamedIndex(c.s.reports, TextParam(c, 0, 2, true));
  if (r < 0) throw Refused{status::kUnknownName};
  OpenReport(c, r);
}

void UsaRelatorioGerencialMFD(Ctx& c) {
  const std::string text = TextParam(c, 0, kTextLength, false);
  RequireDocument(c, DocKind::Report);
  c.tape.ClientText(text);
}

void FechaRelatorioGerencial(Ctx& c) {
  RequireDocument(c, DocKind::Report);
  PrintFooter(c);
  c.s.doc = Document{};
}

// Also closes what older printers left open after an X or Z; nothing open is fine.
void FechaRelatorioXouZ(Ctx& c) {
  if (c.s.doc.kind == DocKind::Report) FechaRelatorioGerencial(c);
}

// Several ids may share one handler, as the three ReportText rows do. Each id needs a single row,
// since the table built from these keeps the last one it meets.
constexpr HandlerRow kRows[] = {
    {DriverFnId::Kelunord_FI_AbreRecebimentoNaoFiscalMFD, AbreRecebimentoNaoFiscalMFD},
    {DriverFnId::Kelunord_FI_EfetuaRecebimentoNaoFiscalMFD, EfetuaRecebimentoNaoFiscalMFD},
    {DriverFnId::Kelunord_FI_CancelaItemNaoFiscalMFD, CancelaItemNaoFiscalMFD},
    {DriverFnId::Kelunord_FI_AcrescimoItemNaoFiscalMFD, AcrescimoItemNaoFiscalMFD},
    {DriverFnId::Kelunord_FI_CancelaAcrescimoNaoFiscalMFD, CancelaAcrescimoNaoFiscalMFD},
    {DriverFnId::Kelunord_FI_IniciaFechamentoRecebimentoNaoFiscalMFD, IniciaFechamentoRecebimentoNaoFiscalMFD},
    {DriverFnId::Kelunord_FI_SubTotalizaRecebimentoMFD, SubTotalizaRecebimentoMFD},
    {DriverFnId::Kelunord_FI_AcrescimoDescontoSubtotalRecebimentoMFD, AcrescimoDescontoSubtotalRecebimentoMFD},
    {DriverFnId::Kelunord_FI_CancelaAcrescimoDescontoSubtotalRecebimentoMFD,
     CancelaAcrescimoDescontoSubtotalRecebimentoMFD},
    {DriverFnId::Kelunord_FI_TotalizaRecebimentoMFD, TotalizaRecebimentoMFD},
    {DriverFnId::Kelunord_FI_FechaRecebimentoNaoFiscalMFD, FechaRecebimentoNaoFiscalMFD},
    {DriverFnId::Kelunord_FI_CancelaRecebimentoNaoFiscalMFD, CancelaRecebimentoNaoFiscalMFD},
    {DriverFnId::Kelunord_FI_RecebimentoNaoFiscal, RecebimentoNaoFiscal},
    {DriverFnId::Kelunord_FI_Sangria, Sangria},
    {DriverFnId::Kelunord_FI_Suprimento, Suprimento},
    {DriverFnId::Kelunord_FI_AbreComprovanteNaoFiscalVinculado, AbreComprovanteNaoFiscalVinculado},
    {DriverFnId::Kelunord_FI_AbreComprovanteNaoFiscalVinculadoMFD, AbreComprovanteNaoFiscalVinculadoMFD},
    {DriverFnId::Kelunord_FI_EstornoNaoFiscalVinculadoMFD, EstornoNaoFiscalVinculadoMFD},
    {DriverFnId::Kelunord_FI_UsaComprovanteNaoFiscalVinculado, UsaComprovanteNaoFiscalVinculado},
    {DriverFnId::Kelunord_FI_UsaComprovanteNaoFiscalVinculadoTEF, UsaComprovanteNaoFiscalVinculado},
    {DriverFnId::Kelunord_FI_FechaComprovanteNaoFiscalVinculado, FechaComprovanteNaoFiscalVinculado},
    {DriverFnId::Kelunord_FI_SegundaViaNaoFiscalVinculadoMFD, SegundaViaNaoFiscalVinculadoMFD},
    {DriverFnId::Kelunord_FI_ReimpressaoNaoFiscalVinculadoMFD, ReimpressaoNaoFiscalVinculadoMFD},
    {DriverFnId::Kelunord_FI_RelatorioGerencial, ReportText},
    {DriverFnId::Kelunord_FI_RelatorioGerencialTEF, ReportText},
    {DriverFnId::Kelunord_FI_RelatorioGerencialImpAntiga, ReportText},
    {DriverFnId::Kelunord_FI_AbreRelatorioGerencialMFD, AbreRelatorioGerencialMFD},
    {DriverFnId::Kelunord_FI_UsaRelatorioGerencialMFD, UsaRelatorioGerencialMFD},
    {DriverFnId::Kelunord_FI_UsaRelatorioGerencialMFDTEF, UsaRelatorioGerencialMFD},
    {DriverFnId::Kelunord_FI_FechaRelatorioGerencial, FechaRelatorioGerencial},
    {DriverFnId::Kelunord_FI_FechaRelatorioXouZ, FechaRelatorioXouZ},
};

}  // namespace

std::span<const HandlerRow> DocumentHandlers() { return kRows; }

}  // namespace kelunord::simulator
