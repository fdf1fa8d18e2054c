#pragma once
// What the printer's status values mean: value 1 says whether the last
// command was taken, values 2 to 4 are bit sets. The status page shows them
// in words and the metrics export the conditions of value 3.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelunord::bridge {

inline constexpr int32_t kStatusTaken = 6;     // value 1: the printer took the last command
inline constexpr int32_t kStatusRefused = 21;  // value 1: it refused it (why: value 2)

struct StatusBit {
  int value;         // 2, 3 or 4
  int32_t bit;
  const char* name;  // a short English name, as a metric's label value
  const char* text;  // Portuguese, for people
};

std::span<const StatusBit> StatusBits();

// The words for a set of status values (three or four): value 1 in words,
// then each set bit's text in the table's order; a bit the table does not
// know is named by its value and number.
std::vector<std::string> StatusWords(const std::vector<int32_t>& values);

// Whether a driver result code means the printer answered at all (not: no
// communication, the port does not open, the printer is off).
bool PrinterAnswered(int32_t result);

// What a driver result code says of the printer, in words a technician can
// act on (the live page's printer line): "responde" when it answered, else
// why not, from the table of the codes that mean it did not.
std::string PrinterSaid(int32_t result);

}  // namespace kelunord::bridge
