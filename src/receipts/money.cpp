/*
 * Converts decimal amounts between text, JSON and scaled integers, so no floating point is
 * involved. A value is held in units of 10^-decimals: with two decimals, "12,34" is 1234.
 * DecimalProblem checks a JSON value and uses ParseDecimalText for strings, while FormatDecimal
 * writes the comma form.
 */
#include "receipts/money.h"

#include <cctype>

namespace kelunord::receipts {

// Spaces around the number are ignored. Comma and point are both decimal separators and only one
// may occur, so "1.234,56" is refused. The digit limits count leading zeros too.
std::optional<int64_t> ParseDecimalText(const std::string& text, int decimals, int integerDigits) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  int64_t whole = 0, fraction = 0;
  int wholeDigits = 0, fractionDigits = 0;
  bool separator = false;
  for (size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c == ',' || c == '.') {
      if (separator) return std::nullopt;
      separator = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      if (separator) {
        if (++fractionDigits > decimals) return std::nullopt;
        fraction = fraction * 10 + (c - '0');
      } else {
        if (++wholeDigits > integerDigits) return std::nullopt;
        whole = whole * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (wholeDigits == 0 && fractionDigits == 0) return std::nullopt;
  if (separator && fractionDigits == 0) return std::nullopt;  // "12," says nothing after its comma
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Pads missing decimals: "12,5" with two decimals has fraction 5, which becomes 50, and the
  // result is 12 * 100 + 50 = 1250.
  for (int i = fractionDigits; i < decimals; ++i) fraction *= 10;
  return whole * scale + fraction;
}

// Returns an empty string when the value is accepted and out is set; otherwise the problem text,
// with out untouched. A JSON integer counts in steps of integerUnit.
std::string DecimalProblem(const nlohmann::json& value, int decimals, int integerDigits, int64_t integerUnit,
                           int64_t& out) {
  int64_t largest = 1;
  for (int i = 0; i < integerDigits + decimals; ++i) largest *= 10;
  largest -= 1;  // in units of 10^-decimals
  if (value.is_number_float()) return "número com casas decimais em ponto flutuante; use um texto (\"12,34\") ou um inteiro";
  if (value.is_number_integer()) {
    // Dividing the limit avoids overflow in the product. With two integer digits, two decimals and
    // a unit of 100, largest is 9999, so 99 passes as 9900 and 100 is refused. Unsigned values are
    // compared unsigned, before the conversion to int64_t.
    if (value.is_number_unsigned() ? value.get<uint64_t>() > static_cast<uint64_t>(largest / integerUnit)
                                   : (value.get<int64_t>() < 0 || value.get<int64_t>() > largest / integerUnit))
      return "fora do intervalo";
    out = value.get<int64_t>() * integerUnit;
    return {};
  }
  if (value.is_string()) {
    auto parsed = ParseDecimalText(value.get<std::string>(), decimals, integerDigits);
    if (!parsed) return "não é um valor com no máximo " + std::to_string(decimals) + " casas decimais";
    out = *parsed;
    return {};
  }
  return "deve ser um texto (\"12,34\") ou um inteiro";
}

std::string FormatDecimal(int64_t value, int decimals) {
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  std::string text = std::to_string(value / scale);
  if (decimals == 0) return text;
  std::string fraction = std::to_string(value % scale);
  // The zeros restore what to_string drops: 1205 with two decimals gives "12" and "5", hence
  // "12,05".
  return text + "," + std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
}

}  // namespace kelunord::receipts
