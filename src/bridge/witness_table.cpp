#include "bridge/witness_table.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace kelunord::bridge {
namespace {

using P = Probe;
using C = Change;

// One row per witnessed command. A row needs at least one probe that moves,
// or "done" and "not run" could not be told apart.
constexpr WitnessRow kWitnessRows[] = {
    // Opening a receipt prints its header under the next document number.
    {3, {{P::DocumentCounter, C::PlusOne}, {P::ReceiptOpen, C::Opens}}, 2},      // AbreCupom
    {110, {{P::DocumentCounter, C::PlusOne}, {P::ReceiptOpen, C::Opens}}, 2},    // AbreCupomMFD
    // An item joins the open receipt.
    {89, {{P::ItemCount, C::PlusOne}, {P::DocumentCounter, C::Same}}, 2},        // VendeItem
    {90, {{P::ItemCount, C::PlusOne}, {P::DocumentCounter, C::Same}}, 2},        // VendeItemDepartamento
    // Closing (payment and end in one call, or the end alone) closes the receipt.
    {28, {{P::ReceiptOpen, C::Closes}, {P::DocumentCounter, C::Same}}, 2},       // FechaCupom
    {29, {{P::ReceiptOpen, C::Closes}, {P::DocumentCounter, C::Same}}, 2},       // FechaCupomResumido
    {82, {{P::ReceiptOpen, C::Closes}, {P::DocumentCounter, C::Same}}, 2},       // TerminaFechamentoCupom
    // Cancelling the open or the last receipt counts a cancelled receipt (the
    // last one's cancellation prints a document of its own, the open one's
    // does not: the COO is no witness).
    {9, {{P::CancelledCount, C::PlusOne}}, 1},                                   // CancelaCupom
    {115, {{P::CancelledCount, C::PlusOne}}, 1},                                 // CancelaCupomMFD
    // An X reading is a document of its own.
    {45, {{P::DocumentCounter, C::PlusOne}, {P::ReceiptOpen, C::Same}}, 2},      // LeituraX
    // A reduction counts itself (and prints documents, so the COO is not a witness).
    {71, {{P::ReductionCounter, C::PlusOne}}, 1},                                // ReducaoZ
    // A withdrawal or a supply is a non-fiscal document of its own: the next
    // document number and the next non-fiscal operation, no receipt left open.
    {78, {{P::DocumentCounter, C::PlusOne}, {P::NonFiscalCounter, C::PlusOne}, {P::ReceiptOpen, C::Same}}, 3},  // Sangria
    {81, {{P::DocumentCounter, C::PlusOne}, {P::NonFiscalCounter, C::PlusOne}, {P::ReceiptOpen, C::Same}}, 3},  // Suprimento
    // Payments (23, 24), subtotals and the rest have no witness: a payment moves
    // nothing the driver's queries show apart from the amounts, which repeat.
};

// A query of one text answer, read as a whole number.
std::optional<int64_t> TextQuery(int32_t(KELUNORD_CALL* fn)(char*), const std::function<std::string()>& returnText) {
  if (!fn) return std::nullopt;
  std::vector<char> buffer(4096, '\0');
  if (fn(buffer.data()) != driver::kSuccess) return std::nullopt;
  std::string text(buffer.data());
  if (text.empty() && returnText) text = returnText();
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str() + start, &end, 10);
  if (end == text.c_str() + start) return std::nullopt;  // nothing numeric: the answer went elsewhere
  return value;
}

std::optional<int64_t> Read(const driver::DriverApi& api, Probe probe, const std::function<std::string()>& returnText) {
  switch (probe) {
    case P::DocumentCounter:
      return TextQuery(api.Kelunord_FI_NumeroCupom, returnText);
    case P::ItemCount:
      return TextQuery(api.Kelunord_FI_UltimoItemVendido, returnText);
    case P::CancelledCount:
      return TextQuery(api.Kelunord_FI_NumeroCuponsCancelados, returnText);
    case P::ReductionCounter:
      return TextQuery(api.Kelunord_FI_NumeroReducoes, returnText);
    case P::NonFiscalCounter:
      return TextQuery(api.Kelunord_FI_NumeroOperacoesNaoFiscais, returnText);
    case P::ReceiptOpen: {
      if (!api.Kelunord_FI_FlagsFiscais) return std::nullopt;
      int32_t flags = 0;
      if (api.Kelunord_FI_FlagsFiscais(&flags) != driver::kSuccess) return std::nullopt;
      return flags & 1;  // bit 0: a receipt is open
    }
  }
  return std::nullopt;
}

bool Moved(Change change, int64_t before, int64_t after) {
  switch (change) {
    case C::Same: return after == before;
    case C::PlusOne: return after == before + 1;
    case C::Opens: return before == 0 && after == 1;
    case C::Closes: return before == 1 && after == 0;
  }
  return false;
}

}  // namespace

const WitnessRow* FindWitnessRow(int32_t number) {
  for (const WitnessRow& row : kWitnessRows)
    if (row.number == number) return &row;
  return nullptr;
}

std::string_view ProbeName(Probe probe) {
  switch (probe) {
    case P::DocumentCounter: return "coo";
    case P::ReceiptOpen: return "open";
    case P::ItemCount: return "items";
    case P::CancelledCount: return "cancelled";
    case P::ReductionCounter: return "crz";
    case P::NonFiscalCounter: return "gnf";
  }
  return "?";
}

std::optional<Reading> ReadWitnesses(const driver::DriverApi& api, int32_t number,
                                     const std::function<std::string()>& returnText) {
  const WitnessRow* row = FindWitnessRow(number);
  if (!row) return std::nullopt;
  Reading reading;
  for (size_t i = 0; i < row->count; ++i) {
    auto value = Read(api, row->witnesses[i].probe, returnText);
    if (!value) return std::nullopt;
    reading[std::string(ProbeName(row->witnesses[i].probe))] = *value;
  }
  return reading;
}

Verdict Judge(int32_t number, const Reading& before, const Reading& after) {
  const WitnessRow* row = FindWitnessRow(number);
  if (!row) return Verdict::Unknown;
  bool allMoved = true, noneMoved = true;
  for (size_t i = 0; i < row->count; ++i) {
    const std::string name(ProbeName(row->witnesses[i].probe));
    auto b = before.find(name), a = after.find(name);
    if (b == before.end() || a == after.end()) return Verdict::Unknown;
    if (!Moved(row->witnesses[i].change, b->second, a->second)) allMoved = false;
    if (a->second != b->second) noneMoved = false;
  }
  if (allMoved) return Verdict::Done;
  if (noneMoved) return Verdict::NotRun;
  return Verdict::Unknown;
}

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Done: return "done";
    case Verdict::NotRun: return "not run";
    case Verdict::Unknown: return "unknown";
  }
  return "unknown";
}

}  // namespace kelunord::bridge
