#pragma once
// Numbers, dates and fixed-width answers as the virtual printer reads and
// writes them.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kelunord::simulator {

// A decimal number with `decimals` places, in units of 10^-decimals.
// Written either with one decimal separator, comma or point ("3,50", "3.5"),
// with at most `decimals` digits after it; or as plain digits whose last
// `decimals` digits are the fraction ("350" is 3,50 for two places, "1000"
// is 10,00). Blanks around the number are ignored. No sign, no thousands
// separators. nullopt for anything else and for values of 10^maxDigits units
// or more.
std::optional<int64_t> ParseFixed(std::string_view text, int decimals, int maxDigits);

// "1234,56" for 123456 with two places; a leading "-" for negative values.
std::string FormatFixed(int64_t units, int decimals);

// Zero-padded decimal digits, at least `width` of them ("000042").
std::string Padded(int64_t value, int width);

// value / divisor, truncated or rounded half up (non-negative value).
int64_t ScaleDown(int64_t value, int64_t divisor, bool round);

// Calendar dates as yyyymmdd numbers, times as hhmmss numbers.
int32_t DateOf(const std::tm& t);
int32_t TimeOf(const std::tm& t);
std::tm LocalTime(std::time_t t);

// "ddmmyy" and "hhmmss" as the printer answers; "000000" for 0.
std::string DdMmYy(int32_t yyyymmdd);
std::string HhMmSs(int32_t hhmmss);
// "dd/mm/yyyy" and "hh:mm:ss" as the tape shows them.
std::string ShownDate(int32_t yyyymmdd);
std::string ShownTime(int32_t hhmmss);

// A date written ddmmyy or ddmmyyyy, with or without "/" between the parts.
std::optional<int32_t> ParseDate(std::string_view text);
// A time written hhmmss, with or without ":" between the parts.
std::optional<int32_t> ParseTime(std::string_view text);

// ASCII case-insensitive comparison of names (payment forms, totalizers).
bool SameName(std::string_view a, std::string_view b);

}  // namespace kelunord::simulator
