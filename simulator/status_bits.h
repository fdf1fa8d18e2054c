#pragma once
// The printer's four status values, as RetornoImpressora(MFD) reports them.
#include <cstdint>

namespace kelunord::simulator::status {

// Value 1: did the printer take the last command.
inline constexpr int32_t kAccepted = 6;
inline constexpr int32_t kRefused = 21;

// Value 2: why the last command was refused (0 after an accepted one).
inline constexpr int32_t kNotInThisState = 1;     // nothing open to act on, another document open, paper out...
inline constexpr int32_t kInvalidParameter = 2;   // malformed or out of range; no such item
inline constexpr int32_t kRateNotProgrammed = 4;
inline constexpr int32_t kUnknownName = 8;        // payment form, totalizer or report not programmed
inline constexpr int32_t kAmountRefused = 16;     // payment beyond the total without change, discount too large...
inline constexpr int32_t kReductionPending = 32;  // an earlier day still waits for its Z reduction
inline constexpr int32_t kDayClosed = 64;         // today's Z reduction is done
inline constexpr int32_t kMemoryFull = 128;       // fiscal memory or a programming table is full

// Value 3: the printer's conditions.
inline constexpr int32_t kPaperNearEnd = 1;
inline constexpr int32_t kPaperOut = 2;
inline constexpr int32_t kMemoryNearFull = 4;
inline constexpr int32_t kMemoryIsFull = 8;
inline constexpr int32_t kReductionIsPending = 16;
inline constexpr int32_t kDayIsClosed = 32;

// Value 4: the open document.
inline constexpr int32_t kFiscalOpen = 1;
inline constexpr int32_t kNonFiscalOpen = 2;
inline constexpr int32_t kLinkedOpen = 4;
inline constexpr int32_t kReportOpen = 8;
inline constexpr int32_t kSubtotalled = 16;
inline constexpr int32_t kPaying = 32;
inline constexpr int32_t kAwaitingMessage = 64;
inline constexpr int32_t kMovementOpen = 128;

// FlagsFiscais.
inline constexpr int32_t kFlagReceiptOpen = 1;
inline constexpr int32_t kFlagPaying = 2;
inline constexpr int32_t kFlagSummerTime = 4;
inline constexpr int32_t kFlagDayClosed = 8;
inline constexpr int32_t kFlagReductionPending = 16;
inline constexpr int32_t kFlagCanCancel = 32;
inline constexpr int32_t kFlagMemoryFull = 128;

}  // namespace kelunord::simulator::status
