#pragma once
// Rules shared by the handlers: state checks, parameter reading, tax codes,
// payment forms, and the header and footer of every printed document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simulator/model_context.h"
#include "simulator/tape.h"
#include "simulator/values.h"

namespace kelunord::simulator {

// --- the day and the open document
bool ReductionPending(const PrinterState& s, const Env& env);
bool DayClosed(const PrinterState& s, const Env& env);
void RequirePaper(Ctx& c);
void RequireNoDocument(Ctx& c);
Document& RequireDocument(Ctx& c, DocKind kind);
// Fiscal movement needs room in the fiscal memory, no reduction pending from
// an earlier day and no reduction done today.
void RequireFiscalDay(Ctx& c);
// Opens the day's movement with the first document that moves money.
void StartMovement(Ctx& c);
// Counts a printed document and returns its number (COO).
int32_t NextCoo(Ctx& c);
// Status values 3 (conditions) and 4 (open document).
int32_t Conditions(const PrinterState& s, const Env& env);
int32_t DocumentBits(const PrinterState& s);

// --- parameters (BadParameter when malformed)
// A text of at most maxLength bytes; `required` refuses an empty one.
std::string TextParam(Ctx& c, size_t i, size_t maxLength, bool required);
// A name the printer keeps and answers back (payment form, totalizer, unit...):
// as TextParam, and no control characters, so answers keep their one line.
std::string NameParam(Ctx& c, size_t i, size_t maxLength);
// Money: two decimals, at most 12 digits before them.
int64_t MoneyParam(Ctx& c, size_t i);
int64_t Money(std::string_view text);
// Percentages: two decimals, below 100,00.
int32_t Percent(std::string_view text);
// "A" or "D" (surcharge or discount), any case.
char SurchargeOrDiscount(std::string_view text);
// An amount given as "$" money or "%" percentage of `base`.
int64_t AdjustmentAmount(const PrinterState& s, std::string_view type, std::string_view value, int64_t base);
// A two-digit index such as "01"; 1..max.
int32_t IndexParam(std::string_view text, int32_t max);
// A positive whole number of at most `digits` digits.
int32_t NumberParam(std::string_view text, int digits);

// --- tax codes
// The code an item keeps: "01".."16" for programmed rates given by index or
// by value ("1800", "18,00"), or one of II FF NN SI SF SN. Malformed: -2;
// not programmed: -3.
std::string ResolveTax(const PrinterState& s, std::string_view text);
// "T18,00%", "S05,00%", or the code itself.
std::string TaxLabel(const PrinterState& s, const std::string& code);
// The tax amount of `net` under `code` (sales tax only), as the printer rounds.
int64_t SalesTaxOf(const PrinterState& s, const std::string& code, int64_t net);

// --- payment forms, totalizers, reports
// Position of a programmed payment form by name (any case); -1 when none.
int FormIndex(const PrinterState& s, std::string_view name);
// A named entry given by two-digit index or by name; -1 when none.
int NamedIndex(const std::vector<NamedTotal>& list, std::string_view indexOrName);

// --- printing
// The store's header down to the line with date, time and `counters`.
std::string Amount(int64_t cents);
// The currency symbol for labels ("TOTAL R$").
std::string Currency(const PrinterState& s);
void PrintHeader(Ctx& c, std::string_view counters);
void PrintFooter(Ctx& c);

// A short printed document (a reading, a report): header, title, body,
// footer, under a new COO.
template <class Body>
void PrintDocument(Ctx& c, std::string_view title, Body body) {
  RequirePaper(c);
  RequireNoDocument(c);
  const int32_t coo = NextCoo(c);
  PrintHeader(c, "COO:" + Padded(coo, 6));
  c.tape.Center(title);
  c.tape.Rule('-');
  body(c.tape);
  PrintFooter(c);
}

}  // namespace kelunord::simulator
