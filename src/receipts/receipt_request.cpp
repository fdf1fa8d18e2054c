/*
 * Turns the JSON body of a receipt into a ReceiptRequest and a list of problems, each tied to the
 * path of its field. ParseReceipt reads through one Reader, which records a problem and goes on,
 * so a single pass can report several mistakes. What depends on the printer comes second:
 * ParsePrinterTables reads its rates and payment forms, and CheckAgainstPrinter compares the
 * parsed receipt with them. Both stages take their sums from ComputeTotals, in whole cents with
 * fractions cut.
 */
#include "receipts/receipt_request.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/case_insensitive.h"
#include "platform/text_1252.h"
#include "receipts/money.h"

namespace kelunord::receipts {
namespace {

using nlohmann::json;

// What the printer takes (its texts in bytes of Windows-1252).
constexpr size_t kCodeBytes = 13, kDescriptionBytes = 29, kUnitBytes = 2, kFormBytes = 16;
constexpr size_t kCustomerIdBytes = 29, kCustomerNameBytes = 30, kCustomerAddressBytes = 80;
constexpr size_t kMessageBytes = 384, kPaymentTextBytes = 80;
constexpr size_t kMaxItems = 999, kMaxPayments = 20;
// Twelve digits and two decimals make 14 digits of cents.
constexpr int kMoneyDigits = 12;  // 999999999999,99

// Field readers that report into a list owned by the caller, which must outlive the Reader. On a
// problem they return an empty or default value and do not throw, so the caller can read the next
// field.
class Reader {
 public:
  explicit Reader(std::vector<FieldProblem>& problems) : problems_(problems) {}

  void Problem(const std::string& field, const std::string& problem) { problems_.push_back({field, problem}); }

  // Fields that this object may hold; any other is named as unknown (a typing
  // slip would otherwise be dropped in silence).
  void OnlyKnown(const json& object, const std::string& path, std::initializer_list<const char*> known) {
    std::set<std::string> names(known.begin(), known.end());
    for (const auto& [name, value] : object.items())
      if (!names.count(name)) Problem(Join(path, name), "campo desconhecido");
  }

  // A text field: UTF-8 in, Windows-1252 out, at most `bytes` bytes.
  std::string Text(const json& object, const std::string& path, const char* name, size_t bytes, bool required,
                   bool plainName = false) {
    const std::string field = Join(path, name);
    // The contains test must come first: operator[] on a const json has no defined result for a
    // missing key. An explicit null counts as missing.
    if (!object.contains(name) || object[name].is_null()) {
      if (required) Problem(field, "obrigatório");
      return {};
    }
    if (!object[name].is_string()) {
      Problem(field, "deve ser um texto");
      return {};
    }
    auto text = platform::Utf8ToWindows1252(object[name].get<std::string>());
    if (!text) {
      Problem(field, "tem caracteres que o Windows-1252 não representa");
      return {};
    }
    if (required && text->empty()) Problem(field, "não pode ser vazio");
    // Measured after the conversion: "ç" is two bytes in UTF-8 but one here. A text that is too
    // long is reported and still returned whole, not cut.
    if (text->size() > bytes) Problem(field, "passa de " + std::to_string(bytes) + " bytes");
    // Line breaks pass unless plainName is set; a tab is refused either way.
    for (unsigned char c : *text)
      if (c < 0x20 && (plainName || (c != '\r' && c != '\n'))) {
        Problem(field, "tem caracteres de controle");
        // One report per field is enough, however many such characters it holds.
        break;
      }
    return *text;
  }

  // A fixed-point value; nullopt when missing (and required: a problem) or wrong.
  std::optional<int64_t> Value(const json& object, const std::string& path, const char* name, int decimals,
                               int digits, int64_t integerUnit, bool required) {
    const std::string field = Join(path, name);
    if (!object.contains(name) || object[name].is_null()) {
      if (required) Problem(field, "obrigatório");
      return std::nullopt;
    }
    int64_t value = 0;
    // The reason comes back as text, empty on success; `value` is used in that case alone.
    const std::string why = DecimalProblem(object[name], decimals, digits, integerUnit, value);
    if (!why.empty()) {
      Problem(field, why);
      return std::nullopt;
    }
    return value;
  }

  // {"discount": {"value": "1,00"}} or {"surcharge": {"percent": "10,00"}}.
  Adjustment ReadAdjustment(const json& object, const std::string& path) {
    // Each early return below leaves `present` unset, so a refused adjustment counts as none in
    // the sums.
    Adjustment a;
    const bool discount = object.contains("discount") && !object["discount"].is_null();
    const bool surcharge = object.contains("surcharge") && !object["surcharge"].is_null();
    if (discount && surcharge) {
      Problem(Join(path, "discount"), "desconto e acréscimo juntos: dê só um dos dois");
      return a;
    }
    if (!discount && !surcharge) return a;
    const char* name = discount ? "discount" : "surcharge";
    const std::string field = Join(path, name);
    const json& body = object[name];
    if (!body.is_object()) {
      Problem(field, "deve ser um objeto com \"value\" ou \"percent\"");
      return a;
    }
    OnlyKnown(body, field, {"value", "percent"});
    const bool byValue = body.contains("value"), byPercent = body.contains("percent");
    // Equal when both are given and when neither is, so one test covers the two mistakes.
    if (byValue == byPercent) {
      Problem(field, "dê \"value\" (em dinheiro) ou \"percent\", um dos dois");
      return a;
    }
    // Both kinds end in hundredths: "1,00" becomes 100 cents, "10,00" percent becomes 1000. As a
    // JSON integer, 10 means 10 cents for a value but 10 percent for a percent. Two digits before
    // the separator hold a textual percent to 99,99.
    auto v = byValue ? Value(body, field, "value", 2, kMoneyDigits, 1, true)
                     : Value(body, field, "percent", 2, 2, 100, true);
    if (!v) return a;
    if (*v == 0) {
      Problem(Join(field, byValue ? "value" : "percent"), "deve ser maior que zero");
      return a;
    }
    a.present = true;
    a.surcharge = surcharge;
    a.percent = byPercent;
    a.value = *v;
    return a;
  }

  // "items[0]" and "tax" give "items[0].tax"; at the top level the path is empty and the name
  // stands alone.
  static std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
  }

 private:
  std::vector<FieldProblem>& problems_;
};

// An empty text is false, so it is not taken for a number. The loop uses unsigned char because
// isdigit is undefined for negative values.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

// The shape of a tax code; whether the printer has it is checked against its table.
bool TaxCodeShape(const std::string& tax) {
  static const char* kFixed[] = {"II", "FF", "NN", "SI", "SF", "SN"};
  for (const char* f : kFixed)
    if (platform::EqualsIgnoringAsciiCase(tax, f)) return true;
  // Two digits are a position in the printer's table ("01"), four a rate in hundredths ("1800").
  if (AllDigits(tax) && (tax.size() == 2 || tax.size() == 4)) return true;
  // The separator is required: "7" would parse as a decimal but could be meant as a position or a
  // rate, so it is refused, while "7,5" passes.
  return ParseDecimalText(tax, 2, 2).has_value() && tax.find_first_of(",.") != std::string::npos;
}

// Reads one item into `item`, then checks the fields against each other. Nothing here stops at the
// first problem.
void ReadItem(Reader& r, const json& doc, const std::string& path, Item& item) {
  r.OnlyKnown(doc, path, {"code", "description", "tax", "quantity", "unitPrice", "unit", "discount", "surcharge"});
  // One line each on the paper: no line breaks either.
  item.code = r.Text(doc, path, "code", kCodeBytes, true, true);
  item.description = r.Text(doc, path, "description", kDescriptionBytes, true, true);
  // Five bytes hold the longest form, "18,00".
  item.tax = r.Text(doc, path, "tax", 5, true);
  if (!item.tax.empty() && !TaxCodeShape(item.tax))
    r.Problem(Reader::Join(path, "tax"), "código de alíquota inválido (II, FF, NN, SI, SF, SN, 01, 1800 ou 18,00)");
  item.unit = r.Text(doc, path, "unit", kUnitBytes, false, true);
  // Kept in thousandths: "1,5" gives 1500 and the JSON integer 2 gives 2000.
  if (auto q = r.Value(doc, path, "quantity", 3, 4, 1000, true)) {
    item.quantity = *q;
    // The writing counts as well as the value: "2,000" is fractional although it equals 2, whereas
    // "2" is not.
    item.fractional = *q % 1000 != 0 || (doc["quantity"].is_string() &&
                                         doc["quantity"].get<std::string>().find_first_of(",.") != std::string::npos);
    if (*q == 0) r.Problem(Reader::Join(path, "quantity"), "deve ser maior que zero");
  }
  // The unit price keeps the decimals it was written with: two, or three.
  const bool threeDecimals = doc.contains("unitPrice") && doc["unitPrice"].is_string() &&
                             ParseDecimalText(doc["unitPrice"].get<std::string>(), 2, 9) == std::nullopt &&
                             ParseDecimalText(doc["unitPrice"].get<std::string>(), 3, 9).has_value();
  // "1,234" does not parse with two decimals but does with three, so it gets 3; "12,34" gets 2. A
  // JSON integer stays at 2 and counts cents.
  item.unitDecimals = threeDecimals ? 3 : 2;
  // Nine digits in all: seven before two decimals, or six before three.
  if (auto p = r.Value(doc, path, "unitPrice", item.unitDecimals, 9 - item.unitDecimals, 1, true)) {
    item.unitPrice = *p;
    if (*p == 0) r.Problem(Reader::Join(path, "unitPrice"), "deve ser maior que zero");
  }
  item.adjustment = r.ReadAdjustment(doc, path);
  const int64_t gross = ItemGross(item);
  // A zero quantity or price has its own problem already, so the checks on the gross value skip
  // it.
  if (item.adjustment.present && !item.adjustment.surcharge && item.quantity > 0 && item.unitPrice > 0) {
    // For a gross of 1234 cents, 10,00 percent cuts 1234 * 1000 / 10000 = 123. A discount equal to
    // the gross is refused too, so a discounted item keeps at least one cent.
    const int64_t cut = item.adjustment.percent ? PercentOf(gross, item.adjustment.value) : item.adjustment.value;
    if (cut >= gross) r.Problem(Reader::Join(path, "discount"), "o desconto não é menor que o valor do item");
  }
  // Both factors can be valid and still cut to nothing: 0,001 × 0,50 is 1 * 50 / 1000 = 0 cents.
  if (item.quantity > 0 && item.unitPrice > 0 && gross == 0)
    r.Problem(Reader::Join(path, "quantity"), "o valor do item (quantidade × preço) é zero");
}

void ReadPayment(Reader& r, const json& doc, const std::string& path, Payment& payment) {
  r.OnlyKnown(doc, path, {"form", "formIndex", "amount", "description"});
  const bool byName = doc.contains("form"), byIndex = doc.contains("formIndex");
  // Goes by presence alone: giving both is refused like giving neither, and a field set to null
  // counts as given.
  if (byName == byIndex) {
    r.Problem(Reader::Join(path, "form"), "dê a forma de pagamento por \"form\" (nome) ou \"formIndex\" (posição), uma das duas");
  } else if (byName) {
    payment.form = r.Text(doc, path, "form", kFormBytes, true, true);
  } else if (!doc["formIndex"].is_number_integer() || doc["formIndex"].get<int64_t>() < 1 ||
             doc["formIndex"].get<int64_t>() > 99) {
    r.Problem(Reader::Join(path, "formIndex"), "deve ser um inteiro de 1 a 99");
  } else {
    // The range was checked on the 64-bit value, so narrowing to int loses nothing.
    // CheckAgainstPrinter takes an index above zero as the sign that the payment goes by position.
    payment.formIndex = doc["formIndex"].get<int>();
  }
  if (auto a = r.Value(doc, path, "amount", 2, kMoneyDigits, 1, true)) {
    payment.amount = *a;
    if (*a == 0) r.Problem(Reader::Join(path, "amount"), "deve ser maior que zero");
  }
  // May hold line breaks, unlike the form's name.
  payment.description = r.Text(doc, path, "description", kPaymentTextBytes, false);
}

}  // namespace

// With two decimals, 1,5 × 2,99 is 1500 * 299 / 1000 = 448, the half cent cut. With three, 1,5 ×
// 2,999 is 1500 * 2999 / 10000 = 449.
int64_t ItemGross(const Item& item) {
  // quantity in thousandths × price in 10^-d, to cents: cut, as the printer does.
  int64_t divisor = 1000;
  for (int i = 2; i < item.unitDecimals; ++i) divisor *= 10;
  return item.quantity * item.unitPrice / divisor;
}

// Item adjustments are applied first and the subtotal adjustment to their sum. An item of 10,00
// less 10 percent gives 9,00; a surcharge of 1,00 on the subtotal brings the total to 10,00, with
// discounts and surcharges of 1,00 each. Paying 20,00 leaves 10,00 of change.
Totals ComputeTotals(const ReceiptRequest& receipt) {
  Totals t;
  for (const Item& item : receipt.items) {
    int64_t value = ItemGross(item);
    const Adjustment& a = item.adjustment;
    if (a.present) {
      // Cut item by item, which can differ from a cut on the sum: 10 percent of two items of 0,15
      // is 1 + 1 cents, not 3.
      const int64_t amount = a.percent ? PercentOf(value, a.value) : a.value;
      (a.surcharge ? t.surcharges : t.discounts) += amount;
      value += a.surcharge ? amount : -amount;
    }
    t.items += value;
  }
  t.total = t.items;
  const Adjustment& s = receipt.subtotalAdjustment;
  if (s.present) {
    const int64_t amount = s.percent ? PercentOf(t.items, s.value) : s.value;
    (s.surcharge ? t.surcharges : t.discounts) += amount;
    t.total += s.surcharge ? amount : -amount;
  }
  for (const Payment& p : receipt.payments) t.paid += p.amount;
  // An underpaid receipt shows no change, not a negative one; CheckAgainstPrinter compares paid
  // with total itself.
  t.change = t.paid > t.total ? t.paid - t.total : 0;
  return t;
}

// Stops early only when there is no JSON object to read; otherwise it goes through all the
// sections. The receipt is complete when `problems` is empty: beside a problem, fields may hold
// defaults.
ParsedReceipt ParseReceipt(const std::string& body) {
  ParsedReceipt parsed;
  Reader r(parsed.problems);
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) {
    r.Problem("", "o corpo não é JSON válido");
    return parsed;
  }
  if (!doc.is_object()) {
    r.Problem("", "o corpo deve ser um objeto JSON");
    return parsed;
  }
  ReceiptRequest& receipt = parsed.receipt;
  r.OnlyKnown(doc, "", {"customer", "items", "discount", "surcharge", "payments", "message"});
  if (doc.contains("customer") && !doc["customer"].is_null()) {
    const json& c = doc["customer"];
    if (!c.is_object()) {
      r.Problem("customer", "deve ser um objeto");
    } else {
      r.OnlyKnown(c, "customer", {"id", "name", "address"});
      receipt.customerId = r.Text(c, "customer", "id", kCustomerIdBytes, false, true);
      receipt.customerName = r.Text(c, "customer", "name", kCustomerNameBytes, false, true);
      receipt.customerAddress = r.Text(c, "customer", "address", kCustomerAddressBytes, false, true);
      if (!receipt.customerId.empty()) {
        std::string digits;
        for (unsigned char ch : receipt.customerId)
          if (std::isdigit(ch)) digits += static_cast<char>(ch);
          else if (ch != '.' && ch != '-' && ch != '/' && ch != ' ') digits = "x";
        if (digits.size() != 11 && digits.size() != 14)
          r.Problem("customer.id", "CPF (11 dígitos) ou CNPJ (14 dígitos), com ou sem . - /");
      }
    }
  }
  if (!doc.contains("items") || !doc["items"].is_array() || doc["items"].empty()) {
    r.Problem("items", "deve ser uma lista com ao menos um item");
  } else if (doc["items"].size() > kMaxItems) {
    r.Problem("items", "mais de " + std::to_string(kMaxItems) + " itens");
  } else {
    for (size_t i = 0; i < doc["items"].size(); ++i) {
      const std::string path = "items[" + std::to_string(i) + "]";
      Item item;
      if (!doc["items"][i].is_object()) r.Problem(path, "deve ser um objeto");
      else ReadItem(r, doc["items"][i], path, item);
      // Added even when it was refused, so that positions match those of the body and the paths
      // built from them.
      receipt.items.push_back(std::move(item));
    }
  }
  // The whole document is passed as the object, with an empty path: the receipt's own discount or
  // surcharge sits beside "items".
  receipt.subtotalAdjustment = r.ReadAdjustment(doc, "");
  if (!doc.contains("payments") || !doc["payments"].is_array() || doc["payments"].empty()) {
    r.Problem("payments", "deve ser uma lista com ao menos um pagamento");
  } else if (doc["payments"].size() > kMaxPayments) {
    r.Problem("payments", "mais de " + std::to_string(kMaxPayments) + " pagamentos");
  } else {
    for (size_t i = 0; i < doc["payments"].size(); ++i) {
      const std::string path = "payments[" + std::to_string(i) + "]";
      Payment payment;
      if (!doc["payments"][i].is_object()) r.Problem(path, "deve ser um objeto");
      else ReadPayment(r, doc["payments"][i], path, payment);
      receipt.payments.push_back(std::move(payment));
    }
  }
  receipt.message = r.Text(doc, "", "message", kMessageBytes, false);
  // Skipped after any problem, since a sum over missing values would add a misleading one.
  if (parsed.problems.empty()) {
    const Totals t = ComputeTotals(receipt);
    const Adjustment& s = receipt.subtotalAdjustment;
    // A discount that brings the total to exactly zero is refused as well.
    if (s.present && !s.surcharge && t.total <= 0)
      r.Problem(receipt.subtotalAdjustment.percent ? "discount.percent" : "discount.value",
                "o desconto não é menor que o subtotal");
  }
  return parsed;
}

// Reads the two table lines of the printer: "0700,1800" gives the rates 700 and 1800, in the
// hundredths that tax codes use.
PrinterTables ParsePrinterTables(const std::string& ratesLine, const std::string& formsLine) {
  PrinterTables tables;
  size_t at = 0;
  while (at < ratesLine.size()) {
    size_t comma = ratesLine.find(',', at);
    if (comma == std::string::npos) comma = ratesLine.size();
    const std::string part = ratesLine.substr(at, comma - at);
    if (AllDigits(part)) tables.rates.push_back(std::stoll(part));
    at = comma + 1;
  }
  // Each form: its name in 16 columns, its day total in 14 digits, a flag; a comma between.
  constexpr size_t kFormWidth = 16 + 14 + 1;
  // Steps by 32, the 31 columns and the comma, while the bound asks for 31, so the last form needs
  // no comma after it. A shorter remainder is ignored. Going by columns also lets a name contain a
  // comma.
  for (size_t pos = 0; pos + kFormWidth <= formsLine.size(); pos += kFormWidth + 1) {
    std::string name = formsLine.substr(pos, 16);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A blank name is kept as an empty entry, because formIndex counts places in this list.
    tables.forms.push_back(name);
  }
  return tables;
}

// Returns an empty list when the printer can take the receipt. It relies on the shapes
// ParseReceipt has checked.
std::vector<FieldProblem> CheckAgainstPrinter(const ReceiptRequest& receipt, const PrinterTables& tables) {
  std::vector<FieldProblem> problems;
  for (size_t i = 0; i < receipt.items.size(); ++i) {
    const std::string& tax = receipt.items[i].tax;
    if (!AllDigits(tax) && tax.find_first_of(",.") == std::string::npos) continue;  // II, FF, ...: no programming
    bool known = false;
    if (AllDigits(tax) && tax.size() == 2) {
      // Positions count from 1: with two rates "01" and "02" are known, "00" and "03" are not.
      const size_t position = static_cast<size_t>(std::stoi(tax));
      known = position >= 1 && position <= tables.rates.size();
    } else if (auto value = AllDigits(tax) ? std::optional<int64_t>(std::stoll(tax)) : ParseDecimalText(tax, 2, 2)) {
      // "1800" and "18,00" both become 1800 here, so either spelling finds the same rate.
      for (int64_t rate : tables.rates) known = known || rate == *value;
    }
    if (!known) problems.push_back({"items[" + std::to_string(i) + "].tax", "alíquota não programada na impressora"});
  }
  for (size_t i = 0; i < receipt.payments.size(); ++i) {
    const Payment& p = receipt.payments[i];
    const std::string path = "payments[" + std::to_string(i) + "]";
    if (p.formIndex > 0) {
      // The size test guards the lookup after it, and an empty name is an unprogrammed place.
      if (static_cast<size_t>(p.formIndex) > tables.forms.size() || tables.forms[p.formIndex - 1].empty())
        problems.push_back({path + ".formIndex", "forma de pagamento não programada na impressora"});
    } else {
      bool known = false;
      for (const std::string& f : tables.forms) known = known || platform::EqualsIgnoringAsciiCase(f, p.form);
      if (!known) problems.push_back({path + ".form", "forma de pagamento não programada na impressora"});
    }
  }
  const Totals t = ComputeTotals(receipt);
  // An exact payment passes and a larger one yields change, so falling short is the one case
  // reported.
  if (t.paid < t.total)
    problems.push_back({"payments", "os pagamentos (" + FormatDecimal(t.paid, 2) + ") não cobrem o total (" +
                                        FormatDecimal(t.total, 2) + ")"});
  return problems;
}

}  // namespace kelunord::receipts
