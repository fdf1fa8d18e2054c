// The fiscal receipt's functions.
#include "simulator/cp1252.h"
#include "simulator/receipt.h"
#include "simulator/rules.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;

constexpr size_t kCodeLength = 13, kDescriptionLength = 29, kLongDescriptionLength = 200;
constexpr size_t kMessageLength = 384, kPaymentTextLength = 80, kFormLength = 16;

// Reads the customer from argument `first` on. Without `full` only the id is read, and name and
// address keep their defaults.
Customer CustomerParams(Ctx& c, size_t first, bool full) {
  Customer k;
  k.id = TextParam(c, first, 29, false);
  if (full) {
    k.name = TextParam(c, first + 1, 30, false);
    k.address = TextParam(c, first + 2, 80, false);
  }
  return k;
}

void AbreCupom(Ctx& c) { OpenReceipt(c, DocKind::Fiscal, "CUPOM FISCAL", CustomerParams(c, 0, false)); }
void AbreCupomMFD(Ctx& c) { OpenReceipt(c, DocKind::Fiscal, "CUPOM FISCAL", CustomerParams(c, 0, true)); }

// Travel tickets are fiscal receipts that print the trip's data first.
void OpenTicket(Ctx& c) {
  // The labels are matched to the arguments by position, so their order is part of the call's
  // interface.
  static const char* kLabels[] = {"Origem", "Destino", "UF de destino", "Percurso", "Prestadora", "Plataforma",
                                  "Poltrona", "Modalidade", "Categoria", "Data do embarque", "RG", "Passageiro"};
  std::vector<std::string> fields;
  // Stops at the shorter of the two lists: a call with fewer arguments is fine, and arguments
  // beyond the twelfth label are ignored.
  for (size_t i = 0; i < c.p.Size() && i < std::size(kLabels); ++i) fields.push_back(TextParam(c, i, 40, false));
  OpenReceipt(c, DocKind::Fiscal, "BILHETE DE PASSAGEM", Customer{});
  // Printed after OpenReceipt so that the trip's data stands below the heading. Empty fields are
  // skipped here and not while reading, which keeps each index in step with its label.
  for (size_t i = 0; i < fields.size(); ++i)
    if (!fields[i].empty()) c.tape.ClientText(std::string(kLabels[i]) + ": " + fields[i]);
  ++c.s.counters.tickets;
}

int64_t Quantity(std::string_view type, std::string_view text) {
  std::optional<int64_t> q;
  if (SameName(type, "I")) {
    q = ParseFixed(text, 0, 4);
    if (q) *q *= 1000;
  } else if (SameName(type, "F")) {
    q = ParseFixed(text, 3, 7);
  }
  if (!q || *q == 0) throw BadParameter{};
  return *q;
}

void VendeItem(Ctx& c) {
  Item item;
  item.code = TextParam(c, 0, kCodeLength, true);
  item.description = TextParam(c, 1, kDescriptionLength, true);
  item.quantity = Quantity(c.p.Text(3), c.p.Text(4));
  // The number of decimals has to be known before the unit value is parsed, because it sets the
  // scale: a price of 2.50 is held as 250 with two decimals and as 2500 with three.
  item.unitDecimals = c.p.Int(5);
  if (item.unitDecimals != 2 && item.unitDecimals != 3) throw BadParameter{};
  auto unit = ParseFixed(c.p.Text(6), item.unitDecimals, 9);
  if (!unit) throw BadParameter{};
  item.unitValue = *unit;
  item.tax = ResolveTax(c.s, c.p.Text(2));
  SellItem(c, item, c.p.Text(7), c.p.Text(8));
}

// Code, description, tax, unit value (three decimals), quantity (three
// decimals), surcharge, discount (money), department, unit.
void VendeItemDepartamento(Ctx& c) {
  Item item;
  item.code = TextParam(c, 0, kCodeLength, true);
  item.description = TextParam(c, 1, kDescriptionLength, true);
  item.unitDecimals = 3;
  auto unit = ParseFixed(c.p.Text(3), 3, 9);
  auto quantity = ParseFixed(c.p.Text(4), 3, 7);
  if (!unit || !quantity || *quantity == 0) throw BadParameter{};
  item.unitValue = *unit;
  item.quantity = *quantity;
  const std::string surcharge = c.p.Text(5), discount = c.p.Text(6);
  // An empty or zero surcharge counts as none, so no adjustment is made after the sale.
  const bool withSurcharge = !surcharge.empty() && Money(surcharge) > 0;
  // The amount is dropped; the call serves only to stop on a malformed discount before the sale.
  // SellItem gets the text itself.
  if (!discount.empty()) Money(discount);
  item.department = IndexParam(c.p.Text(7), kMaxDepartments);
  const std::string unitName = c.p.Text(8).empty() ? std::string() : NameParam(c, 8, 2);
  item.tax = ResolveTax(c.s, c.p.Text(2));
  // Departments are numbered from 1, so department 1 is element 0. One without a name counts as
  // not programmed.
  if (c.s.departments[static_cast<size_t>(item.department) - 1].name.empty()) throw Refused{status::kUnknownName};
  // Has to be set before SellItem to apply to this sale. Without a unit argument, one left by
  // UsaUnidadeMedida stays in place.
  if (!unitName.empty()) c.s.nextUnit = unitName;
  SellItem(c, item, "$", discount);
  // The surcharge is a separate adjustment of the item just sold, addressed as item 0, so it can
  // only come after SellItem.
  if (withSurcharge) AdjustItem(c, DocKind::Fiscal, 0, 'A', "$", surcharge);
}

// This text and the unit below are kept in the printer's state, not in the call, so they are still
// there when a later call sells the item.
void AumentaDescricaoItem(Ctx& c) { c.s.nextDescription = TextParam(c, 0, kLongDescriptionLength, true); }
void UsaUnidadeMedida(Ctx& c) { c.s.nextUnit = NameParam(c, 0, 2); }

// Item number 0 stands for the latest item; CancelaItemGenerico passes the number the caller
// gives.
void CancelaItemAnterior(Ctx& c) { CancelItem(c, DocKind::Fiscal, 0); }
void CancelaItemGenerico(Ctx& c) { CancelItem(c, DocKind::Fiscal, NumberParam(c.p.Text(0), 3)); }

void AcrescimoDescontoItemMFD(Ctx& c) {
  const int32_t item = NumberParam(c.p.Text(0), 3);
  AdjustItem(c, DocKind::Fiscal, item, SurchargeOrDiscount(c.p.Text(1)), c.p.Text(2), c.p.Text(3));
}

// The arguments run the other way round from AcrescimoDescontoItemMFD: first surcharge or
// discount, then the item number.
void CancelaAcrescimoDescontoItemMFD(Ctx& c) {
  const char sd = SurchargeOrDiscount(c.p.Text(0));
  CancelItemAdjustment(c, DocKind::Fiscal, NumberParam(c.p.Text(1), 3), sd);
}

// Malformed text is not zero: ParseFixed then gives an empty optional, which compares unequal to
// 0, so the value goes on to AdjustSubtotal and is not silently skipped.
bool IsZero(std::string_view value) { return value.empty() || ParseFixed(value, 2, 14) == 0; }

// Surcharge or discount on the subtotal ("A"/"D", "$"/"%", value), then the total.
void StartClosing(Ctx& c, DocKind kind) {
  // The flag and type are read only when there is a value, so a call with value 0 passes whatever
  // they hold. The adjustment has to precede Totalize to be part of the total.
  const std::string value = c.p.Text(2);
  if (!IsZero(value)) AdjustSubtotal(c, kind, SurchargeOrDiscount(c.p.Text(0)), c.p.Text(1), value);
  Totalize(c, kind);
}

// Flag, type, surcharge value, discount value: either or both may be given.
void StartClosingBoth(Ctx& c, DocKind kind) {
  // Each value has its own argument, which already tells surcharge from discount, so the flag in
  // argument 0 is not consulted. The one type applies to both values.
  const std::string type = c.p.Text(1), surcharge = c.p.Text(2), discount = c.p.Text(3);
  if (!IsZero(surcharge)) AdjustSubtotal(c, kind, 'A', type, surcharge);
  if (!IsZero(discount)) AdjustSubtotal(c, kind, 'D', type, discount);
  Totalize(c, kind);
}

void IniciaFechamentoCupom(Ctx& c) { StartClosing(c, DocKind::Fiscal); }
void IniciaFechamentoCupomMFD(Ctx& c) { StartClosingBoth(c, DocKind::Fiscal); }
void SubTotalizaCupomMFD(Ctx& c) { Subtotalize(c, DocKind::Fiscal); }
void AcrescimoDescontoSubtotalMFD(Ctx& c) {
  AdjustSubtotal(c, DocKind::Fiscal, SurchargeOrDiscount(c.p.Text(0)), c.p.Text(1), c.p.Text(2));
}
void CancelaAcrescimoDescontoSubtotalMFD(Ctx& c) {
  CancelSubtotalAdjustment(c, DocKind::Fiscal, SurchargeOrDiscount(c.p.Text(0)));
}
void TotalizaCupomMFD(Ctx& c) { Totalize(c, DocKind::Fiscal); }

// Payments by form name or by two-digit index, with an optional description
// at `descriptionArg`.
template <size_t DescriptionArg>
void PayNamed(Ctx& c) {
  const std::string form = TextParam(c, 0, kFormLength, true);
  const int64_t value = MoneyParam(c, 1);
  PayByName(c, form, value, TextParam(c, DescriptionArg, kPaymentTextLength, false));
}
template <size_t DescriptionArg>
void PayIndexed(Ctx& c) {
  const int32_t form = IndexParam(c.p.Text(0), kMaxForms);
  const int64_t value = MoneyParam(c, 1);
  // Callers count forms from 1 and Pay from 0, so index 1 pays into the first form.
  Pay(c, form - 1, value, TextParam(c, DescriptionArg, kPaymentTextLength, false));
}
// A position beyond the arguments these functions take: Params::Text gives empty text for a
// missing argument, so the payment simply has no description.
constexpr size_t kNoDescription = 99;

void TerminaFechamentoCupom(Ctx& c) { Finish(c, DocKind::Fiscal, TextParam(c, 0, kMessageLength, false)); }

void TerminaFechamentoCupomCodigoBarrasMFD(Ctx& c) {
  std::string message = TextParam(c, 0, kMessageLength, false);
  const std::string type = TextParam(c, 1, 10, true), code = TextParam(c, 2, 48, true);
  // The break is added only after a message, so a bar code on its own does not start with a blank
  // line.
  if (!message.empty()) message += "\r\n";
  // The literal is UTF-8 in the source and is converted before it is joined to the Windows-1252
  // message.
  Finish(c, DocKind::Fiscal, message + Utf8ToCp1252("Código de barras ") + type + ": " + code);
}

// One call: optional adjustment, total, payment with one form, message.
void FechaCupom(Ctx& c) {
  // The arguments are form, surcharge or discount, type, adjustment value, amount paid and
  // message.
  const std::string form = TextParam(c, 0, kFormLength, true);
  const std::string paid = c.p.Text(4);
  const std::string message = TextParam(c, 5, kMessageLength, false);
  if (!IsZero(c.p.Text(3))) AdjustSubtotal(c, DocKind::Fiscal, SurchargeOrDiscount(c.p.Text(1)), c.p.Text(2), c.p.Text(3));
  Totalize(c, DocKind::Fiscal);
  // An empty amount means exact payment. Total() is read only here, after the adjustment and
  // Totalize, so it is the final figure.
  PayByName(c, form, paid.empty() ? c.s.doc.Total() : Money(paid), "");
  // One payment has to settle the receipt; 40.00 towards a total of 50.00 is refused. The throw
  // also undoes the adjustment, total and payment above, since the model drops the working copy.
  if (c.s.doc.stage != Stage::Finishing) throw Refused{status::kAmountRefused};
  Finish(c, DocKind::Fiscal, message);
}

void FechaCupomResumido(Ctx& c) {
  const std::string form = TextParam(c, 0, kFormLength, true);
  const std::string message = TextParam(c, 1, kMessageLength, false);
  Totalize(c, DocKind::Fiscal);
  // Pays exactly the total, so the caller gives no amount.
  PayByName(c, form, c.s.doc.Total(), "");
  Finish(c, DocKind::Fiscal, message);
}

void CancelaCupom(Ctx& c) { CancelFiscalReceipt(c); }
void CancelaCupomMFD(Ctx& c) {
  // The result is dropped: the call is made only to check the customer arguments before the
  // receipt is cancelled.
  CustomerParams(c, 0, true);
  CancelFiscalReceipt(c);
}

// Moves part of a payment of the last receipt to another form.
void EstornoFormasPagamento(Ctx& c) {
  const std::string from = TextParam(c, 0, kFormLength, true), to = TextParam(c, 1, kFormLength, true);
  const int64_t value = MoneyParam(c, 2);
  RequirePaper(c);
  RequireNoDocument(c);
  LastReceipt& last = c.s.last;
  // The receipt must belong to the open day, because the form totals changed below are that day's.
  // If the day's first COO is 120, a last receipt with COO 118 is refused and one with 120 is
  // accepted.
  if (last.coo == 0 || c.s.day.date == 0 || last.coo < c.s.day.firstCoo) throw Refused{status::kNotInThisState};
  const int fromForm = FormIndex(c.s, from), toForm = FormIndex(c.s, to);
  Payment* source = nullptr;
  // The loop does not stop at the first match: if the form was used twice, the later payment is
  // taken, and the limit below is compared with that payment alone.
  for (Payment& p : last.payments)
    if (SameName(p.form, from)) source = &p;
  if (!source || fromForm < 0 || toForm < 0) throw Refused{status::kUnknownName};
  // A part or the whole may be moved: from a payment of 50.00, both 30.00 and 50.00 pass, while 0
  // and 50.01 are refused.
  if (value <= 0 || value > source->value) throw Refused{status::kAmountRefused};
  source->value -= value;
  last.payments.push_back(Payment{c.s.forms[static_cast<size_t>(toForm)].name, value, "", false});
  // The same amount leaves one form and enters the other, so the sum of the day's payments does
  // not change.
  c.s.forms[static_cast<size_t>(fromForm)].dayTotal -= value;
  c.s.forms[static_cast<size_t>(toForm)].dayTotal += value;
  const int32_t coo = NextCoo(c);
  // The reversal is a document of its own, with a new COO and GNF. GNF is raised before it is
  // printed, so the header shows the new number; the receipt's own COO is printed separately
  // below.
  PrintHeader(c, "GNF:" + Padded(++c.s.counters.gnf, 6) + " COO:" + Padded(coo, 6));
  c.tape.Center("ESTORNO DE FORMA DE PAGAMENTO");
  c.tape.Rule('-');
  c.tape.Columns("COO do cupom", Padded(last.coo, 6));
  c.tape.Columns(Cp1252ToUtf8(source->form), Amount(value).insert(0, 1, '-'));
  c.tape.Columns(Cp1252ToUtf8(c.s.forms[static_cast<size_t>(toForm)].name), Amount(value).insert(0, 1, '+'));
  PrintFooter(c);
}

// The number given to PayNamed and PayIndexed is the position of the description argument, which
// differs between the functions.
constexpr HandlerRow kRows[] = {
    {DriverFnId::Kelunord_FI_AbreCupom, AbreCupom},
    {DriverFnId::Kelunord_FI_AbreCupomMFD, AbreCupomMFD},
    {DriverFnId::Kelunord_FI_AbreBilhetePassagem, OpenTicket},
    {DriverFnId::Kelunord_FI_AbreBilhetePassagemMFD, OpenTicket},
    {DriverFnId::Kelunord_FI_VendeItem, VendeItem},
    {DriverFnId::Kelunord_FI_VendeItemDepartamento, VendeItemDepartamento},
    {DriverFnId::Kelunord_FI_AumentaDescricaoItem, AumentaDescricaoItem},
    {DriverFnId::Kelunord_FI_UsaUnidadeMedida, UsaUnidadeMedida},
    {DriverFnId::Kelunord_FI_CancelaItemAnterior, CancelaItemAnterior},
    {DriverFnId::Kelunord_FI_CancelaItemGenerico, CancelaItemGenerico},
    {DriverFnId::Kelunord_FI_AcrescimoDescontoItemMFD, AcrescimoDescontoItemMFD},
    {DriverFnId::Kelunord_FI_CancelaAcrescimoDescontoItemMFD, CancelaAcrescimoDescontoItemMFD},
    {DriverFnId::Kelunord_FI_IniciaFechamentoCupom, IniciaFechamentoCupom},
    {DriverFnId::Kelunord_FI_IniciaFechamentoCupomMFD, IniciaFechamentoCupomMFD},
    {DriverFnId::Kelunord_FI_SubTotalizaCupomMFD, SubTotalizaCupomMFD},
    {DriverFnId::Kelunord_FI_AcrescimoDescontoSubtotalMFD, AcrescimoDescontoSubtotalMFD},
    {DriverFnId::Kelunord_FI_CancelaAcrescimoDescontoSubtotalMFD, CancelaAcrescimoDescontoSubtotalMFD},
    {DriverFnId::Kelunord_FI_TotalizaCupomMFD, TotalizaCupomMFD},
    {DriverFnId::Kelunord_FI_EfetuaFormaPagamento, PayNamed<kNoDescription>},
    {DriverFnId::Kelunord_FI_EfetuaFormaPagamentoImpAntiga, PayNamed<kNoDescription>},
    {DriverFnId::Kelunord_FI_EfetuaFormaPagamentoDescricaoForma, PayNamed<2>},
    {DriverFnId::Kelunord_FI_EfetuaFormaPagamentoMFD, PayNamed<3>},
    {DriverFnId::Kelunord_FI_EfetuaFormaPagamentoIndice, PayIndexed<kNoDescription>},
    {DriverFnId::Kelunord_FI_EfetuaFormaPagamentoIndiceMFD, PayIndexed<3>},
    {DriverFnId::Kelunord_FI_EfetuaFormaPagamentoIndiceDescricaoForma, PayIndexed<2>},
    {DriverFnId::Kelunord_FI_TerminaFechamentoCupom, TerminaFechamentoCupom},
    {DriverFnId::Kelunord_FI_TerminaFechamentoCupomCodigoBarrasMFD, TerminaFechamentoCupomCodigoBarrasMFD},
    {DriverFnId::Kelunord_FI_FechaCupom, FechaCupom},
    {DriverFnId::Kelunord_FI_FechaCupomResumido, FechaCupomResumido},
    {DriverFnId::Kelunord_FI_CancelaCupom, CancelaCupom},
    {DriverFnId::Kelunord_FI_CancelaCupomMFD, CancelaCupomMFD},
    {DriverFnId::Kelunord_FI_EstornoFormasPagamento, EstornoFormasPagamento},
};

}  // namespace

std::span<const HandlerRow> ReceiptHandlers() { return kRows; }

}  // namespace kelunord::simulator
