#pragma once
// Receipts: the fiscal receipt and the non-fiscal receipt share their life
// (open, register items, adjust, subtotal, pay, finish with a message, or
// cancel); each step prints its lines.
#include <string>
#include <string_view>

#include "simulator/model_context.h"

namespace kelunord::simulator {

struct Customer {
  std::string id, name, address;
};

void OpenReceipt(Ctx& c, DocKind kind, std::string_view title, const Customer& customer);

// A fiscal item, validated; `discountType` "$" or "%" with `discountValue`.
void SellItem(Ctx& c, Item item, std::string_view discountType, std::string_view discountValue);
// A non-fiscal item on totalizer `totalizer` (0-based).
void RegisterNonFiscal(Ctx& c, int totalizer, int64_t value);

// number 0: the last item.
void CancelItem(Ctx& c, DocKind kind, int32_t number);
void AdjustItem(Ctx& c, DocKind kind, int32_t number, char surchargeOrDiscount, std::string_view type,
                std::string_view value);
void CancelItemAdjustment(Ctx& c, DocKind kind, int32_t number, char surchargeOrDiscount);

void Subtotalize(Ctx& c, DocKind kind);
void AdjustSubtotal(Ctx& c, DocKind kind, char surchargeOrDiscount, std::string_view type, std::string_view value);
void CancelSubtotalAdjustment(Ctx& c, DocKind kind, char surchargeOrDiscount);
// Into the payment stage; prints the total.
void Totalize(Ctx& c, DocKind kind);

// A payment on the open receipt (fiscal or non-fiscal) in its payment stage.
void Pay(Ctx& c, int form, int64_t value, std::string_view description);
void PayByName(Ctx& c, std::string_view form, int64_t value, std::string_view description);
// Ends the receipt after full payment: message, footer, totals booked.
void Finish(Ctx& c, DocKind kind, std::string_view message);

// Cancels the open fiscal receipt, or else the last one when it still may be.
void CancelFiscalReceipt(Ctx& c);
// Cancels the open non-fiscal receipt.
void CancelNonFiscalReceipt(Ctx& c);

// A one-call non-fiscal document (withdrawal, supply) with one value line.
void PrintCashDocument(Ctx& c, std::string_view title, std::string_view label, int64_t value);

}  // namespace kelunord::simulator
