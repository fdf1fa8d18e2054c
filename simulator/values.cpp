/*
 * Converts between text and the integers the simulator works with: amounts counted in units of
 * 10^-decimals, dates as yyyymmdd, times as hhmmss. Parsing trims blanks, checks the length and
 * that all characters are digits, and only then does arithmetic; a failed check gives nullopt.
 * Formatting takes the same integers apart with division and remainder and restores lost leading
 * zeros through Padded. Apart from the buffer behind localtime, the functions share no state and
 * can be called in any order.
 */
#include "simulator/values.h"

#include <cctype>

namespace kelunord::simulator {
namespace {

int64_t PowerOfTen(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// True for an empty view as well, so callers check for missing digits themselves.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Checks neither digits nor overflow: callers run AllDigits first and pass at most four
// characters.
int Number(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// Drops the separator wherever it stands; the callers then judge the remaining digits by their
// count.
std::string Stripped(std::string_view text, char separator) {
  std::string out;
  for (char c : Trimmed(text))
    if (c != separator) out += c;
  return out;
}

bool ValidDate(int y, int m, int d) {
  // February has 29 here; the leap year test below takes the day back in other years. The month is
  // checked before it indexes the table.
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > days[m - 1]) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return !(m == 2 && d == 29 && !leap);
}

}  // namespace

std::optional<int64_t> ParseFixed(std::string_view text, int decimals, int maxDigits) {
  text = Trimmed(text);
  // Splits at the first separator. A second one stays in the fraction and fails AllDigits, so
  // "1.234,56" is refused.
  const size_t sep = text.find_first_of(",.");
  std::string_view whole = text.substr(0, sep);
  std::string_view fraction = sep == std::string_view::npos ? std::string_view() : text.substr(sep + 1);
  if (sep != std::string_view::npos) {
    // One side may be empty: with two places ",5" is 50 units and "3," is 300, but a lone "," is
    // refused.
    if (fraction.size() > static_cast<size_t>(decimals) || (whole.empty() && fraction.empty())) return std::nullopt;
  } else {
    if (whole.empty()) return std::nullopt;
  }
  if (!AllDigits(whole) || !AllDigits(fraction)) return std::nullopt;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  if (whole.size() > static_cast<size_t>(maxDigits)) return std::nullopt;  // keeps the arithmetic below in range
  const int64_t limit = PowerOfTen(maxDigits);
  int64_t units = 0;
  for (char c : whole) units = units * 10 + (c - '0');
  if (sep != std::string_view::npos) {
    // With two places "3,5" becomes 3 * 100, plus 5 * 10 for the missing second digit: 350 units.
    // Without a separator the digits already are units.
    units *= PowerOfTen(decimals);
    int64_t f = 0;
    for (char c : fraction) f = f * 10 + (c - '0');
    units += f * PowerOfTen(decimals - static_cast<int>(fraction.size()));
  }
  // Scaling can pass the limit even when the whole part fits: for two places and maxDigits 4,
  // "99,99" gives 9999 and passes, "100,00" gives 10000 and is refused.
  if (units >= limit) return std::nullopt;
  return units;
}

std::string FormatFixed(int64_t units, int decimals) {
  // The sign is set aside and put back last, since the whole part may be 0: -5 with two places
  // becomes "-0,05".
  const bool negative = units < 0;
  if (negative) units = -units;
  const int64_t p = PowerOfTen(decimals);
  std::string s = std::to_string(units / p);
  if (decimals > 0) {
    std::string f = std::to_string(units % p);
    s += ',';
    s.append(static_cast<size_t>(decimals) - f.size(), '0');
    s += f;
  }
  if (negative) s.insert(0, 1, '-');
  return s;
}

// The minus sign does not count towards the width: -5 at width 3 gives "-005". Longer numbers are
// not cut.
std::string Padded(int64_t value, int width) {
  std::string s = std::to_string(value < 0 ? -value : value);
  if (s.size() < static_cast<size_t>(width)) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return value < 0 ? "-" + s : s;
}

int64_t ScaleDown(int64_t value, int64_t divisor, bool round) {
  // Adding half the divisor before the division rounds: 1250 by 100 gives 13, truncated 12.
  return round ? (value + divisor / 2) / divisor : value / divisor;
}

// std::tm counts years from 1900 and months from 0, hence the offsets.
int32_t DateOf(const std::tm& t) { return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday; }
int32_t TimeOf(const std::tm& t) { return t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec; }

std::tm LocalTime(std::time_t t) {
  // Calls into the virtual printer are serialised, so the shared buffer is safe.
  const std::tm* local = std::localtime(&t);
  // Returned by value, because the next localtime call may overwrite the buffer.
  return local ? *local : std::tm{};
}

std::string DdMmYy(int32_t d) {
  if (d == 0) return "000000";
  // The remainders peel off day, month and two-digit year: 20240305 gives "050324".
  return Padded(d % 100, 2) + Padded(d / 100 % 100, 2) + Padded(d / 10000 % 100, 2);
}

// As a number 09:30:05 is 93005; padding to six brings the zero back.
std::string HhMmSs(int32_t t) { return Padded(t, 6); }

std::string ShownDate(int32_t d) {
  return Padded(d % 100, 2) + "/" + Padded(d / 100 % 100, 2) + "/" + Padded(d / 10000, 4);
}

std::string ShownTime(int32_t t) {
  return Padded(t / 10000, 2) + ":" + Padded(t / 100 % 100, 2) + ":" + Padded(t % 100, 2);
}

std::optional<int32_t> ParseDate(std::string_view text) {
  const std::string s = Stripped(text, '/');
  if ((s.size() != 6 && s.size() != 8) || !AllDigits(s)) return std::nullopt;
  const int d = Number(s.substr(0, 2)), m = Number(s.substr(2, 2));
  // Two-digit years count from 2000: "010224" is 20240201.
  const int y = s.size() == 6 ? 2000 + Number(s.substr(4, 2)) : Number(s.substr(4, 4));
  if (!ValidDate(y, m, d)) return std::nullopt;
  return y * 10000 + m * 100 + d;
}

std::optional<int32_t> ParseTime(std::string_view text) {
  const std::string s = Stripped(text, ':');
  if (s.size() != 6 || !AllDigits(s)) return std::nullopt;
  const int h = Number(s.substr(0, 2)), m = Number(s.substr(2, 2)), sec = Number(s.substr(4, 2));
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  return h * 10000 + m * 100 + sec;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values other than EOF, so each char is cast to unsigned char
  // first.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace kelunord::simulator
