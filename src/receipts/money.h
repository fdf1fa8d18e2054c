#pragma once
// Fixed-point values of a receipt: money in cents, quantities in thousandths,
// percentages in hundredths. Never binary floating point: a client's "0.1"
// must reach the printer as the digits it wrote.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kelunord::receipts {

// A value with at most `decimals` decimals and at most `integerDigits` digits
// before them, as a text with one separator, comma or point ("12,34",
// "12.5", "7"), scaled to units of 10^-decimals. Nullopt when malformed.
std::optional<int64_t> ParseDecimalText(const std::string& text, int decimals, int integerDigits);

// Why a JSON value is not a fixed-point value, or empty when it is one. An
// integer counts in units of `integerUnit` (1 for cents, 1000 for whole
// quantities); a JSON floating-point number is never taken.
std::string DecimalProblem(const nlohmann::json& value, int decimals, int integerDigits, int64_t integerUnit,
                           int64_t& out);

// The value as the printer reads it: digits, a comma, exactly `decimals` digits.
std::string FormatDecimal(int64_t value, int decimals);

// value * percent (in hundredths) / 100, cut to the unit as the printer does.
inline int64_t PercentOf(int64_t value, int64_t hundredths) { return value * hundredths / 10000; }

}  // namespace kelunord::receipts
