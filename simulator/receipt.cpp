/*
 * Takes a fiscal or non-fiscal receipt through its stages on the single document in c.s.doc,
 * printing each step to the tape. Items and their adjustments need Registering, Subtotalize and
 * Totalize move the receipt on, and Pay reaches Finishing once the total is covered. Amounts stay
 * in the document until Finish books them into the day, the payment forms and the totals. For a
 * fiscal receipt that booking also fills c.s.last, from which CancelFiscalReceipt can undo a
 * closed receipt.
 */
#include "simulator/receipt.h"

#include "simulator/cp1252.h"
#include "simulator/rules.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {
namespace {

constexpr int kChangeForm = 0;  // the first form (Dinheiro) is the one that gives change

// Accepts just the two receipt kinds. RequireDocument only compares kinds, so None would otherwise
// match an idle printer and return its empty document.
Document& OpenDocument(Ctx& c, DocKind kind) {
  if (kind != DocKind::Fiscal && kind != DocKind::NonFiscal) throw Refused{status::kNotInThisState};
  return RequireDocument(c, kind);
}

Document& AtStage(Ctx& c, DocKind kind, Stage stage) {
  Document& d = OpenDocument(c, kind);
  if (d.stage != stage) throw Refused{status::kNotInThisState};
  return d;
}

// Cancelled items stay in the vector, so an item's number is its position plus one. Number 0 picks
// the last item; if that one is cancelled the call is refused, with no fallback to an earlier
// item.
Item& LiveItem(Document& d, int32_t number) {
  if (number == 0) {
    if (d.items.empty()) throw Refused{status::kNotInThisState};
    number = static_cast<int32_t>(d.items.size());
  }
  if (number < 1 || number > static_cast<int32_t>(d.items.size())) throw Refused{status::kInvalidParameter};
  Item& item = d.items[static_cast<size_t>(number) - 1];
  if (item.cancelled) throw Refused{status::kNotInThisState};
  return item;
}

std::string QuantityText(int64_t thousandths) {
  return thousandths % 1000 == 0 ? std::to_string(thousandths / 1000) : FormatFixed(thousandths, 3);
}

void PrintSubtotal(Ctx& c, const Document& d) {
  c.tape.Rule('-');
  c.tape.Columns("SUBTOTAL " + Currency(c.s), Amount(d.Subtotal()));
}

std::string AdjustmentLabel(char surchargeOrDiscount) {
  return surchargeOrDiscount == 'D' ? "DESCONTO" : "ACRÉSCIMO";
}

std::string Signed(char surchargeOrDiscount, int64_t amount) {
  return Amount(amount).insert(0, 1, surchargeOrDiscount == 'D' ? '-' : '+');
}

// The change leaves the drawer in the change form.
void BookPayments(PrinterState& s, const std::vector<Payment>& payments, int64_t change, int sign) {
  for (const Payment& p : payments) {
    const int i = FormIndex(s, p.form);
    if (i >= 0) s.forms[static_cast<size_t>(i)].dayTotal += sign * p.value;
  }
  // With sign 1, a receipt of 1000 paid with 600 by card and 500 in form 0 adds 600 to the card
  // and 500 - 100 = 400 to form 0. Sign -1 takes the same amounts back.
  if (!s.forms.empty()) s.forms[kChangeForm].dayTotal -= sign * change;
}

void BookFiscal(PrinterState& s, const Document& d) {
  DayTotals& day = s.day;
  LastReceipt last;
  last.coo = d.coo;
  last.cancellable = true;
  int64_t gross = 0, surcharges = d.surcharge;
  for (const Item& i : d.items) {
    // A cancelled item still counts in the gross and is offset under cancellations; its discount,
    // surcharge and tax are left out.
    gross += i.total;
    if (i.cancelled) {
      day.cancellations += i.total;
      continue;
    }
    day.discounts += i.discount;
    surcharges += i.surcharge;
    day.tax[i.tax] += i.Net();
    last.tax[i.tax] += i.Net();
    if (i.department > 0) {
      NamedTotal& dep = s.departments[static_cast<size_t>(i.department) - 1];
      dep.dayTotal += i.Net();
      dep.dayCount += 1;
      last.departments[i.department] += i.Net();
    }
  }
  day.gross += gross;
  day.discounts += d.discount;
  day.surcharges += surcharges;
  s.counters.grandTotal += gross + surcharges;
  last.total = d.Total();
  last.paid = d.Paid();
  last.change = last.paid - last.total;
  last.payments = d.payments;
  BookPayments(s, d.payments, last.change, 1);
  s.last = last;
}

void BookNonFiscal(PrinterState& s, const Document& d) {
  for (const Item& i : d.items) {
    if (i.cancelled) continue;
    // RegisterNonFiscal keeps the totalizer in the tax field as a 1-based number, so "01" becomes
    // index 0 here.
    const size_t t = static_cast<size_t>(std::stoi(i.tax)) - 1;
    s.totalizers[t].dayTotal += i.Net();
    s.totalizers[t].dayCount += 1;
  }
  s.day.nonFiscal += d.Total();
  BookPayments(s, d.payments, d.Paid() - d.Total(), 1);
}

}  // namespace

void OpenReceipt(Ctx& c, DocKind kind, std::string_view title, const Customer& customer) {
  // The checks come before anything changes, and StartMovement comes before NextCoo because it
  // records the next COO as the day's first.
  RequirePaper(c);
  RequireNoDocument(c);
  RequireFiscalDay(c);
  StartMovement(c);
  const int32_t coo = NextCoo(c);
  std::string counters;
  if (kind == DocKind::Fiscal) {
    counters = "CCF:" + Padded(++c.s.counters.ccf, 6);
    // Opening a fiscal receipt ends the chance to cancel the previous one; a non-fiscal receipt
    // leaves it open.
    c.s.last.cancellable = false;
  } else {
    counters = "GNF:" + Padded(++c.s.counters.gnf, 6);
  }
  c.s.doc = Document{};
  c.s.doc.kind = kind;
  c.s.doc.coo = coo;
  PrintHeader(c, counters + " COO:" + Padded(coo, 6));
  if (!customer.id.empty()) c.tape.ClientText("CPF/CNPJ consumidor: " + customer.id);
  if (!customer.name.empty()) c.tape.ClientText("Nome: " + customer.name);
  // ClientText is given Windows-1252 bytes, so the accented label is converted before joining; the
  // plain ASCII labels above need no conversion.
  if (!customer.address.empty()) c.tape.ClientText(Utf8ToCp1252("Endereço: ") + customer.address);
  c.tape.Center(title);
  if (kind == DocKind::Fiscal) {
    c.tape.Line("ITEM CÓDIGO DESCRIÇÃO");
    c.tape.ItemLine("QTD. UN. VL.UNIT(" + Currency(c.s) + ")", "ST", "VL.ITEM(" + Currency(c.s) + ")");
  }
  c.tape.Rule('-');
}

void SellItem(Ctx& c, Item item, std::string_view discountType, std::string_view discountValue) {
  // Quantity is in thousandths, so reaching cents takes a division by 1000 for a two-decimal price
  // and by 10000 for a three-decimal one. For 1.500 units at 2.35, 1500 * 235 / 1000 = 352.5,
  // which truncates to 352 cents.
  const int64_t divisor = item.unitDecimals == 3 ? 10000 : 1000;
  item.total = ScaleDown(item.quantity * item.unitValue, divisor, c.s.options.rounding);
  // A malformed value does not compare equal to 0, so it goes on to AdjustmentAmount and is
  // refused there; an empty or zero value skips the type check.
  const bool noDiscount = discountValue.empty() || ParseFixed(discountValue, 2, 14) == 0;
  item.discount = noDiscount ? 0 : AdjustmentAmount(c.s, discountType, discountValue, item.total);
  Document& d = AtStage(c, DocKind::Fiscal, Stage::Registering);
  if (d.items.size() >= kMaxItems) throw Refused{status::kMemoryFull};
  if (item.total <= 0 || item.discount >= item.total) throw Refused{status::kAmountRefused};
  item.number = static_cast<int32_t>(d.items.size()) + 1;
  // The pending description and unit serve one item. They are cleared after the refusals above, so
  // a refused sale does not use them up.
  if (!c.s.nextDescription.empty()) item.description = c.s.nextDescription;
  item.unit = c.s.nextUnit.empty() ? "UN" : c.s.nextUnit;
  c.s.nextDescription.clear();
  c.s.nextUnit.clear();
  d.items.push_back(item);

  const std::string number = Padded(item.number, 3);
  c.tape.ClientText(number + " " + item.code + " " + item.description);
  c.tape.ItemLine(QuantityText(item.quantity) + " " + Cp1252ToUtf8(item.unit) + " X " +
                      FormatFixed(item.unitValue, item.unitDecimals),
                  TaxLabel(c.s, item.tax), Amount(item.total));
  if (item.discount) c.tape.Columns("desconto item " + number, "-" + Amount(item.discount));
}

void RegisterNonFiscal(Ctx& c, int totalizer, int64_t value) {
  Document& d = AtStage(c, DocKind::NonFiscal, Stage::Registering);
  if (d.items.size() >= kMaxItems) throw Refused{status::kMemoryFull};
  if (value <= 0) throw Refused{status::kAmountRefused};
  Item item;
  item.number = static_cast<int32_t>(d.items.size()) + 1;
  item.tax = Padded(totalizer + 1, 2);
  item.description = c.s.totalizers[static_cast<size_t>(totalizer)].name;
  item.quantity = 1000;
  item.unitValue = value;
  item.total = value;
  d.items.push_back(item);
  c.tape.Columns(Padded(item.number, 3) + " " + item.tax + " " + Cp1252ToUtf8(item.description), Amount(value));
}

void CancelItem(Ctx& c, DocKind kind, int32_t number) {
  Document& d = AtStage(c, kind, Stage::Registering);
  Item& item = LiveItem(d, number);
  // Printed before the flag is set, because Net() is 0 once the item is cancelled.
  c.tape.Columns("cancelamento item " + Padded(item.number, 3), Amount(item.Net()).insert(0, 1, '-'));
  item.cancelled = true;
}

void AdjustItem(Ctx& c, DocKind kind, int32_t number, char sd, std::string_view type, std::string_view value) {
  Document& d = AtStage(c, kind, Stage::Registering);
  Item& item = LiveItem(d, number);
  const int64_t amount = AdjustmentAmount(c.s, type, value, item.total);
  int64_t& slot = sd == 'D' ? item.discount : item.surcharge;
  if (slot != 0) throw Refused{status::kNotInThisState};
  // A discount may exceed the plain total when a surcharge covers it, but the net must stay above
  // zero.
  if (amount <= 0 || (sd == 'D' && amount >= item.total + item.surcharge)) throw Refused{status::kAmountRefused};
  slot = amount;
  c.tape.Columns((sd == 'D' ? "desconto item " : "acréscimo item ") + Padded(item.number, 3), Signed(sd, amount));
}

void CancelItemAdjustment(Ctx& c, DocKind kind, int32_t number, char sd) {
  Document& d = AtStage(c, kind, Stage::Registering);
  Item& item = LiveItem(d, number);
  int64_t& slot = sd == 'D' ? item.discount : item.surcharge;
  if (slot == 0) throw Refused{status::kNotInThisState};
  // With total 1000, surcharge 200 and discount 1100 the net is 100; dropping the surcharge would
  // make it -100, so the discount has to be cancelled first.
  if (sd == 'A' && item.discount >= item.total) throw Refused{status::kAmountRefused};
  c.tape.Columns((sd == 'D' ? "cancel. desconto item " : "cancel. acréscimo item ") + Padded(item.number, 3),
                 Signed(sd == 'D' ? 'A' : 'D', slot));
  slot = 0;
}

void Subtotalize(Ctx& c, DocKind kind) {
  Document& d = OpenDocument(c, kind);
  // A repeated subtotal changes and prints nothing, which lets AdjustSubtotal and Totalize call
  // this from either stage.
  if (d.stage == Stage::Subtotal) return;
  if (d.stage != Stage::Registering) throw Refused{status::kNotInThisState};
  if (d.Subtotal() <= 0) throw Refused{status::kNotInThisState};  // nothing left to sell
  PrintSubtotal(c, d);
  d.stage = Stage::Subtotal;
}

void AdjustSubtotal(Ctx& c, DocKind kind, char sd, std::string_view type, std::string_view value) {
  Subtotalize(c, kind);
  Document& d = c.s.doc;
  const int64_t amount = AdjustmentAmount(c.s, type, value, d.Subtotal());
  // A zero amount is accepted without printing a line, whereas AdjustItem refuses it.
  if (amount == 0) return;
  int64_t& slot = sd == 'D' ? d.discount : d.surcharge;
  if (slot != 0) throw Refused{status::kNotInThisState};
  if (sd == 'D' && amount >= d.Subtotal() + d.surcharge) throw Refused{status::kAmountRefused};
  slot = amount;
  c.tape.Columns(AdjustmentLabel(sd) + " " + Currency(c.s), Signed(sd, amount));
}

void CancelSubtotalAdjustment(Ctx& c, DocKind kind, char sd) {
  Document& d = AtStage(c, kind, Stage::Subtotal);
  int64_t& slot = sd == 'D' ? d.discount : d.surcharge;
  if (slot == 0) throw Refused{status::kNotInThisState};
  if (sd == 'A' && d.discount >= d.Subtotal()) throw Refused{status::kAmountRefused};
  c.tape.Columns("CANCELAMENTO " + AdjustmentLabel(sd), Signed(sd == 'D' ? 'A' : 'D', slot));
  slot = 0;
}

// The total is above zero here: Subtotalize requires a positive subtotal, and the adjustment
// checks keep the discount below subtotal plus surcharge. Reaching Finishing therefore takes at
// least one payment.
void Totalize(Ctx& c, DocKind kind) {
  Subtotalize(c, kind);
  Document& d = c.s.doc;
  c.tape.Columns("TOTAL " + Currency(c.s), Amount(d.Total()));
  d.stage = Stage::Paying;
}

void Pay(Ctx& c, int form, int64_t value, std::string_view description) {
  Document& d = c.s.doc;
  if (d.kind != DocKind::Fiscal && d.kind != DocKind::NonFiscal) throw Refused{status::kNotInThisState};
  if (d.stage != Stage::Paying) throw Refused{status::kNotInThisState};
  if (form < 0 || form >= static_cast<int>(c.s.forms.size())) throw Refused{status::kUnknownName};
  if (value <= 0) throw Refused{status::kAmountRefused};
  // Only the change form may exceed what is still due. With 300 left, 400 in another form is
  // refused, while 400 in the change form is taken and gives 100 back.
  if (value > d.Total() - d.Paid() && form != kChangeForm) throw Refused{status::kAmountRefused};
  const PaymentForm& f = c.s.forms[static_cast<size_t>(form)];
  d.payments.push_back(Payment{f.name, value, std::string(description), false});
  c.tape.Columns(Cp1252ToUtf8(f.name), Amount(value));
  if (!description.empty()) c.tape.ClientText(description);
  // Once the stage moves on, Pay refuses further payments, so only the last one can produce
  // change.
  if (d.Paid() >= d.Total()) {
    d.stage = Stage::Finishing;
    if (d.Paid() > d.Total()) c.tape.Columns("TROCO " + Currency(c.s), Amount(d.Paid() - d.Total()));
  }
}

void PayByName(Ctx& c, std::string_view form, int64_t value, std::string_view description) {
  const int i = FormIndex(c.s, form);
  if (i < 0) throw Refused{status::kUnknownName};
  Pay(c, i, value, description);
}

void Finish(Ctx& c, DocKind kind, std::string_view message) {
  Document d = AtStage(c, kind, Stage::Finishing);
  c.tape.Rule('-');
  if (!message.empty()) c.tape.ClientText(message);
  PrintFooter(c);
  if (kind == DocKind::Fiscal) BookFiscal(c.s, d);
  else BookNonFiscal(c.s, d);
  c.s.doc = Document{};
}

void CancelFiscalReceipt(Ctx& c) {
  RequirePaper(c);
  if (c.s.doc.kind == DocKind::Fiscal) {
    const Document& d = c.s.doc;
    int64_t gross = 0;
    // An open receipt has booked nothing yet, so its item gross goes into both gross and
    // cancellations, which offset each other; no tax, form or department needs undoing.
    for (const Item& i : d.items) gross += i.total;
    c.s.day.gross += gross;
    c.s.day.cancellations += gross;
    c.s.counters.grandTotal += gross;
    c.tape.Rule('-');
    c.tape.Center("CUPOM FISCAL CANCELADO");
    c.tape.Columns("VALOR CANCELADO " + Currency(c.s), Amount(d.Total()));
    PrintFooter(c);
    c.s.doc = Document{};
    ++c.s.counters.cfc;
    return;
  }
  RequireNoDocument(c);
  if (c.s.last.coo == 0 || !c.s.last.cancellable) throw Refused{status::kNotInThisState};
  if (ReductionPending(c.s, c.env)) throw Refused{status::kReductionPending};
  LastReceipt& last = c.s.last;
  const int32_t coo = NextCoo(c);
  PrintHeader(c, "COO:" + Padded(coo, 6));
  c.tape.Center("CANCELAMENTO DE CUPOM FISCAL");
  c.tape.Rule('-');
  c.tape.Columns("COO do cupom cancelado", Padded(last.coo, 6));
  c.tape.Columns("VALOR CANCELADO " + Currency(c.s), Amount(last.total));
  PrintFooter(c);
  // Gross and discounts stay as booked and the net total is the cancellation: gross 1000 less
  // discount 100 less cancellation 900 comes to 0. The grand total is not lowered.
  c.s.day.cancellations += last.total;
  for (const auto& [code, net] : last.tax) c.s.day.tax[code] -= net;
  for (const auto& [dep, net] : last.departments) {
    c.s.departments[static_cast<size_t>(dep) - 1].dayTotal -= net;
    c.s.departments[static_cast<size_t>(dep) - 1].dayCount -= 1;
  }
  BookPayments(c.s, last.payments, last.change, -1);
  // Blocks a second cancellation, which would subtract the same figures twice.
  last.cancellable = false;
  ++c.s.counters.cfc;
}

// No totals need reversing, since BookNonFiscal runs only in Finish; the COO and GNF numbers
// already taken stay used.
void CancelNonFiscalReceipt(Ctx& c) {
  RequireDocument(c, DocKind::NonFiscal);
  c.tape.Rule('-');
  c.tape.Center("COMPROVANTE NÃO-FISCAL CANCELADO");
  c.tape.Columns("VALOR CANCELADO " + Currency(c.s), Amount(c.s.doc.Total()));
  PrintFooter(c);
  c.s.doc = Document{};
  ++c.s.counters.cnc;
}

void PrintCashDocument(Ctx& c, std::string_view title, std::string_view label, int64_t value) {
  RequirePaper(c);
  RequireNoDocument(c);
  RequireFiscalDay(c);
  // Checked before StartMovement, so a refused amount neither opens the day nor takes a number.
  if (value <= 0) throw Refused{status::kAmountRefused};
  StartMovement(c);
  const int32_t coo = NextCoo(c);
  PrintHeader(c, "GNF:" + Padded(++c.s.counters.gnf, 6) + " COO:" + Padded(coo, 6));
  c.tape.Center("COMPROVANTE NÃO-FISCAL");
  c.tape.Center(title);
  c.tape.Rule('-');
  c.tape.Columns(label, Amount(value));
  PrintFooter(c);
}

}  // namespace kelunord::simulator
