#pragma once
// One argument of a driver function as the exports receive it.
#include <cstdint>

namespace kelunord::simulator {

struct Arg {
  enum Kind { Text, Int, IntPtr } kind;
  char* text = nullptr;
  int32_t value = 0;
  int32_t* ptr = nullptr;
};

inline Arg MakeArg(char* t) { return Arg{Arg::Text, t, 0, nullptr}; }
inline Arg MakeArg(int32_t v) { return Arg{Arg::Int, nullptr, v, nullptr}; }
inline Arg MakeArg(int32_t* p) { return Arg{Arg::IntPtr, nullptr, 0, p}; }

}  // namespace kelunord::simulator
