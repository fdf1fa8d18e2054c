/*
 * Turns a receipt into the ordered list of printer calls that RunReceipt makes one by one, and
 * names each call for records and for people. PlanSteps only builds the list and calls nothing. A
 * step's place in it is the number the journal records, so the open must stay first, at 0.
 */
#include "receipts/receipt_steps.h"

#include "receipts/money.h"

namespace kelunord::receipts {
namespace {

// The rows that print a receipt.
constexpr int32_t kOpenWithCustomer = 110;   // AbreCupomMFD: id, name, address
constexpr int32_t kUseUnit = 85;             // UsaUnidadeMedida: for the next item
constexpr int32_t kSellItem = 89;            // VendeItem
constexpr int32_t kAdjustItem = 113;         // AcrescimoDescontoItemMFD: item, A/D, $/%, value
constexpr int32_t kStartClosing = 40;        // IniciaFechamentoCupom: A/D, $/%, value
constexpr int32_t kPayByName = 24;           // EfetuaFormaPagamentoDescricaoForma: form, value, text
constexpr int32_t kPayByIndex = 281;         // EfetuaFormaPagamentoIndiceDescricaoForma: index, value, text
constexpr int32_t kEndClosing = 82;          // TerminaFechamentoCupom: message

// Fills with zeros on the left: 7 in width 3 gives 007. A longer number is kept whole, so 1000
// stays 1000.
std::string Padded(size_t value, size_t width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

// Cents and hundredths of a percent both have two decimals, so one format serves: 1050 is 10.50 in
// money or in percent.
std::vector<std::string> AdjustmentParams(const Adjustment& a) {
  return {a.surcharge ? "A" : "D", a.percent ? "%" : "$", FormatDecimal(a.value, 2)};
}

}  // namespace

// One item with a unit and an adjustment, paid once, gives seven steps.
std::vector<Step> PlanSteps(const ReceiptRequest& receipt) {
  std::vector<Step> steps;
  steps.push_back({StepKind::Open, kOpenWithCustomer,
                   {receipt.customerId, receipt.customerName, receipt.customerAddress}});
  for (size_t i = 0; i < receipt.items.size(); ++i) {
    const Item& item = receipt.items[i];
    // Must come right before its sale, since it holds for the next item.
    if (!item.unit.empty()) steps.push_back({StepKind::Unit, kUseUnit, {item.unit}, i});
    // Quantities are in thousandths: 1500 sold by weight keeps three decimals, while 3000 sold by
    // the piece becomes 3. The division drops any remainder.
    const std::string quantity = item.fractional ? FormatDecimal(item.quantity, 3) : FormatDecimal(item.quantity / 1000, 0);
    steps.push_back({StepKind::Item, kSellItem,
                     {item.code, item.description, item.tax, item.fractional ? "F" : "I", quantity,
                      std::to_string(item.unitDecimals), FormatDecimal(item.unitPrice, item.unitDecimals), "$", "0"},
                     i});
    if (item.adjustment.present) {
      std::vector<std::string> params = AdjustmentParams(item.adjustment);
      // Items are numbered from 1, so index 2 becomes 003. The job stops at the first refusal, so
      // every earlier item has been sold and the numbers match.
      params.insert(params.begin(), Padded(i + 1, 3));
      steps.push_back({StepKind::ItemAdjustment, kAdjustItem, params, i});
    }
  }
  const Adjustment& s = receipt.subtotalAdjustment;
  // Sent even without an adjustment, as a discount of zero, because the payments follow the start
  // of the closing.
  steps.push_back({StepKind::StartClosing, kStartClosing, s.present ? AdjustmentParams(s) : std::vector<std::string>{"D", "$", "0"}});
  for (size_t i = 0; i < receipt.payments.size(); ++i) {
    const Payment& p = receipt.payments[i];
    // A position wins over a name when both are set.
    if (p.formIndex > 0)
      steps.push_back({StepKind::Payment, kPayByIndex, {Padded(static_cast<size_t>(p.formIndex), 2), FormatDecimal(p.amount, 2), p.description}, i});
    else
      steps.push_back({StepKind::Payment, kPayByName, {p.form, FormatDecimal(p.amount, 2), p.description}, i});
  }
  steps.push_back({StepKind::EndClosing, kEndClosing, {receipt.message}});
  return steps;
}

// "endClosing" is compared as text in JudgeReceipt, and the names are stored in the journal;
// changing one affects how recorded receipts are judged.
const char* StepName(StepKind kind) {
  switch (kind) {
    case StepKind::Open: return "open";
    case StepKind::Unit: return "unit";
    case StepKind::Item: return "item";
    case StepKind::ItemAdjustment: return "itemAdjustment";
    case StepKind::StartClosing: return "startClosing";
    case StepKind::Payment: return "payment";
    case StepKind::EndClosing: return "endClosing";
  }
  return "?";
}

std::string StepText(const Step& step) {
  // People count from 1. Steps that belong to no item or payment leave the number unused.
  const std::string n = std::to_string(step.index + 1);
  switch (step.kind) {
    case StepKind::Open: return "abertura do cupom";
    case StepKind::Unit: return "unidade do item " + n;
    case StepKind::Item: return "venda do item " + n;
    case StepKind::ItemAdjustment: return "desconto ou acréscimo do item " + n;
    case StepKind::StartClosing: return "início do fechamento (subtotal)";
    case StepKind::Payment: return "pagamento " + n;
    case StepKind::EndClosing: return "fim do fechamento";
  }
  return "?";
}

}  // namespace kelunord::receipts
