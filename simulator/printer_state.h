#pragma once
// What the virtual printer remembers across calls and restarts: its fiscal
// memory (counters, reductions, grand total), its programming (tax rates,
// payment forms, names) and the day's movement with the open document.
// Texts that clients sent are kept as the Windows-1252 bytes they sent.
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace kelunord::simulator {

// Fixed identity of the virtual printer.
namespace identity {
inline constexpr const char* kHeader[] = {"KELUNORD COMERCIO VIRTUAL LTDA", "RUA DAS AMOSTRAS, 100 - CENTRO",
                                          "SAO PAULO - SP"};
inline constexpr const char* kCnpj = "00.000.000/0001-91";
inline constexpr const char* kIe = "111.111.111.111";
inline constexpr const char* kIm = "1234567";
inline constexpr const char* kUf = "SP";
inline constexpr const char* kSerial = "KL0000000000000001";
inline constexpr const char* kMemorySerial = "KLMF000000000001";
inline constexpr const char* kStore = "0001";
inline constexpr const char* kRegister = "0001";
inline constexpr const char* kFirmware = "0100";
inline constexpr const char* kFirmwareLong = "010000";
inline constexpr const char* kBrand = "KELUNORD";
inline constexpr const char* kModel = "VIRTUAL KL-1";
inline constexpr const char* kType = "ECF-IF";
}  // namespace identity

inline constexpr int kMaxRates = 16;
inline constexpr int kMaxForms = 20;
inline constexpr int kMaxTotalizers = 30;
inline constexpr int kMaxReports = 30;
inline constexpr int kMaxDepartments = 20;
inline constexpr int kMaxItems = 999;
inline constexpr int kDefaultCapacity = 1825;  // reductions the fiscal memory holds
inline constexpr int kNearFullReductions = 30;

enum class DocKind { None, Fiscal, NonFiscal, Linked, Report };
// A receipt registers items, may be subtotalled (adjustments on the
// subtotal), is paid, and ends with its closing message.
enum class Stage { Registering, Subtotal, Paying, Finishing };

struct TaxRate {
  char kind = 'T';    // 'T' sales tax (ICMS), 'S' service tax (ISS)
  int32_t value = 0;  // hundredths of a percent
  template <class V> void Visit(V& v) { v(kind), v(value); }
};

struct PaymentForm {
  std::string name;
  bool linkable = false;  // takes a linked (credit or debit) receipt
  int64_t dayTotal = 0;
  template <class V> void Visit(V& v) { v(name), v(linkable), v(dayTotal); }
};

// Non-fiscal totalizers, management reports and departments: a name and the day's figures.
struct NamedTotal {
  std::string name;
  int64_t dayTotal = 0;
  int32_t dayCount = 0;
  template <class V> void Visit(V& v) { v(name), v(dayTotal), v(dayCount); }
};

struct Item {
  int32_t number = 0;
  std::string code, description, unit;
  std::string tax;            // "01".."16" (programmed rate), "II", "FF", "NN", "SI", "SF", "SN"; non-fiscal: totalizer
  int64_t quantity = 0;       // thousandths
  int64_t unitValue = 0;      // in 10^-unitDecimals
  int32_t unitDecimals = 2;
  int32_t department = 0;     // 0: none
  int64_t total = 0;          // cents
  int64_t discount = 0, surcharge = 0;
  bool cancelled = false;
  int64_t Net() const { return cancelled ? 0 : total - discount + surcharge; }
  template <class V> void Visit(V& v) {
    v(number), v(code), v(description), v(unit), v(tax), v(quantity), v(unitValue), v(unitDecimals), v(department),
        v(total), v(discount), v(surcharge), v(cancelled);
  }
};

struct Payment {
  std::string form;
  int64_t value = 0;
  std::string description;
  bool linked = false;  // a linked receipt was printed for it
  template <class V> void Visit(V& v) { v(form), v(value), v(description), v(linked); }
};

struct Document {
  DocKind kind = DocKind::None;
  Stage stage = Stage::Registering;
  int32_t coo = 0;
  std::string title;  // report name, or the linked payment form
  std::vector<Item> items;
  int64_t discount = 0, surcharge = 0;  // on the subtotal
  std::vector<Payment> payments;

  int64_t Subtotal() const;
  int64_t Total() const { return Subtotal() - discount + surcharge; }
  int64_t Paid() const;
};

// The last closed fiscal receipt: what its cancellation and its linked
// receipts need.
struct LastReceipt {
  int32_t coo = 0;  // 0: none
  bool cancellable = false;
  int64_t total = 0, paid = 0, change = 0;
  std::map<std::string, int64_t> tax;         // net per tax code
  std::map<int32_t, int64_t> departments;     // net per department
  std::vector<Payment> payments;              // change already taken off the change form
};

struct DayTotals {
  int32_t date = 0;  // yyyymmdd of the open movement; 0 when no movement is open
  int32_t firstCoo = 0;
  int64_t startGrandTotal = 0;
  int64_t gross = 0, cancellations = 0, discounts = 0, surcharges = 0;
  int64_t withdrawals = 0, supplies = 0, nonFiscal = 0;
  std::map<std::string, int64_t> tax;
};

// One Z reduction as the fiscal memory keeps it.
struct Reduction {
  int32_t number = 0, movementDate = 0, date = 0, time = 0, coo = 0;
  int64_t grandTotal = 0, gross = 0, cancellations = 0, discounts = 0, surcharges = 0;
  std::map<std::string, int64_t> tax;
  template <class V> void Visit(V& v) {
    v(number), v(movementDate), v(date), v(time), v(coo), v(grandTotal), v(gross), v(cancellations), v(discounts),
        v(surcharges), v(tax);
  }
};

struct Counters {
  int32_t coo = 0;   // every printed document
  int32_t ccf = 0;   // fiscal receipts
  int32_t gnf = 0;   // non-fiscal operations
  int32_t grg = 0;   // management reports
  int32_t cdc = 0;   // linked receipts
  int32_t cro = 1;   // restarts (interventions)
  int32_t cfc = 0;   // cancelled fiscal receipts
  int32_t cnc = 0;   // cancelled non-fiscal operations
  int32_t tickets = 0;
  int64_t grandTotal = 0;
  int64_t linesPrinted = 0;
};

struct Options {
  std::string currency = "R$";
  std::string singular = "Real", plural = "Reais";
  bool rounding = false;  // false: item values are truncated
  bool summerTime = false;
  std::string authChar, appId;
  std::map<std::string, int64_t> settings;  // switches that change nothing printed
};

struct PrinterState {
  Counters counters;
  Options options;
  int32_t capacity = kDefaultCapacity;
  int64_t createdAt = 0;  // for the minutes-on counters
  int32_t lastDocDate = 0, lastDocTime = 0;
  std::vector<TaxRate> rates;
  std::vector<PaymentForm> forms;
  std::vector<NamedTotal> totalizers, reports, departments;
  std::string nextDescription, nextUnit;  // for the next item sold
  DayTotals day;
  std::vector<Reduction> reductions;
  Document doc;
  LastReceipt last;
  std::vector<std::string> lastLinkedTape;  // for second copies

  bool MemoryFull() const { return static_cast<int32_t>(reductions.size()) >= capacity; }
};

// A printer fresh from the factory, with a few rates, forms and names programmed.
PrinterState NewPrinterState(std::time_t now);

}  // namespace kelunord::simulator
