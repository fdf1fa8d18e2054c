#pragma once
// A receipt as the command-table rows that print it, in the printer's order:
// open, for each item its unit, the sale and its adjustment, the start of the
// closing with the subtotal's adjustment, each payment, the end.
#include <cstdint>
#include <string>
#include <vector>

#include "receipts/receipt_request.h"

namespace kelunord::receipts {

enum class StepKind { Open, Unit, Item, ItemAdjustment, StartClosing, Payment, EndClosing };

struct Step {
  StepKind kind;
  int32_t number;                   // the command-table row
  std::vector<std::string> params;  // Windows-1252; empty: absent
  size_t index = 0;                 // the item's or the payment's position (0-based)
};

std::vector<Step> PlanSteps(const ReceiptRequest& receipt);

// The step's name in records and answers ("open", "item", ...).
const char* StepName(StepKind kind);
// The step in words, for people ("venda do item 2").
std::string StepText(const Step& step);

// The command-table row that cancels the open receipt.
inline constexpr int32_t kCancelReceipt = 9;

}  // namespace kelunord::receipts
