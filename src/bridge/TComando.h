#pragma once
// The command record: the request being served, as parsed from a command file.
#include <array>
#include <cstdint>
#include <string>

namespace kelunord::bridge {

inline constexpr int kParamCount = 16;   // P1 to P16
inline constexpr int kParsedParams = 15; // the parser fills at most P1 to P15

struct TComando {
  int32_t Numero = 0;                      // the command number; keeps its value between requests
  std::array<std::string, kParamCount> P;  // P[0] is P1; 8-bit text, empty means absent

  std::string& Param(int n) { return P[static_cast<size_t>(n - 1)]; }  // 1-based
  const std::string& Param(int n) const { return P[static_cast<size_t>(n - 1)]; }
  void ClearParams() {
    for (auto& p : P) p.clear();
  }
};

}  // namespace kelunord::bridge
