#pragma once
// A whole receipt as a client asks for it: the customer, the items, an
// adjustment of the subtotal, the payments and the closing message. Parsed
// from JSON and checked field by field before anything reaches the printer:
// every problem is listed, so that a client mends its request at once.
#include <cstdint>
#include <string>
#include <vector>

namespace kelunord::receipts {

// A discount or surcharge, in money (cents) or in percent (hundredths).
struct Adjustment {
  bool present = false;
  bool surcharge = false;  // false: a discount
  bool percent = false;
  int64_t value = 0;
};

struct Item {
  std::string code;         // Windows-1252, as the printer takes texts
  std::string description;
  std::string tax;          // II, FF, NN, SI, SF, SN, a rate's position (01) or its value (1800, 18,00)
  std::string unit;         // empty: the printer's own
  int64_t quantity = 0;     // thousandths
  bool fractional = false;  // sold by weight or measure (three decimals)
  int unitDecimals = 2;     // 2 or 3
  int64_t unitPrice = 0;    // in units of 10^-unitDecimals
  Adjustment adjustment;
};

struct Payment {
  std::string form;      // by name, or
  int formIndex = 0;     // by position (1..), 0 when by name
  int64_t amount = 0;    // cents
  std::string description;
};

struct ReceiptRequest {
  std::string customerId, customerName, customerAddress;
  std::vector<Item> items;
  Adjustment subtotalAdjustment;
  std::vector<Payment> payments;
  std::string message;
};

// One field's problem: the field as a JSON path ("items[2].unitPrice") and
// what is wrong, in Portuguese.
struct FieldProblem {
  std::string field;
  std::string problem;
};

struct ParsedReceipt {
  ReceiptRequest receipt;
  std::vector<FieldProblem> problems;  // empty: the receipt may be printed
};

ParsedReceipt ParseReceipt(const std::string& body);

// The amounts as the printer computes them (values cut to the cent).
struct Totals {
  int64_t items = 0;       // the items' values after their own adjustments
  int64_t discounts = 0;   // items' and subtotal's
  int64_t surcharges = 0;
  int64_t total = 0;
  int64_t paid = 0;
  int64_t change = 0;
};

int64_t ItemGross(const Item& item);
Totals ComputeTotals(const ReceiptRequest& receipt);

// What the printer has programmed: its rates (hundredths of a percent, in
// position order) and its payment forms' names.
struct PrinterTables {
  std::vector<int64_t> rates;
  std::vector<std::string> forms;
};

// The printer's answers to its rate and payment-form queries.
PrinterTables ParsePrinterTables(const std::string& ratesLine, const std::string& formsLine);

// Tax codes and payment forms the printer does not have, and payments short
// of the total.
std::vector<FieldProblem> CheckAgainstPrinter(const ReceiptRequest& receipt, const PrinterTables& tables);

}  // namespace kelunord::receipts
