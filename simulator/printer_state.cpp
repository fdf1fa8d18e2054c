/*
 * Sums a document's items and payments, and builds the starting state of a new printer.
 */
#include "simulator/printer_state.h"

namespace kelunord::simulator {

int64_t Document::Subtotal() const {
  int64_t sum = 0;
  for (const Item& i : items) sum += i.Net();
  return sum;
}

int64_t Document::Paid() const {
  int64_t sum = 0;
  for (const Payment& p : payments) sum += p.value;
  return sum;
}

PrinterState NewPrinterState(std::time_t now) {
  PrinterState s;
  s.createdAt = static_cast<int64_t>(now);
  s.rates = {{'T', 1800}, {'T', 1200}, {'T', 700}, {'S', 500}};
  // Receipts give change in the first form, so Dinheiro must stay at index 0.
  s.forms = {{"Dinheiro", false, 0}, {"Cheque", false, 0}, {"Cartao Credito", true, 0}, {"Cartao Debito", true, 0}};
  // Slots are allocated up front; an empty name marks one as unused.
  s.totalizers.resize(kMaxTotalizers);
  s.totalizers[0].name = "Recebimento";
  s.reports.resize(kMaxReports);
  s.reports[0].name = "Geral";
  s.departments.resize(kMaxDepartments);
  s.departments[0].name = "Geral";
  return s;
}

}  // namespace kelunord::simulator
