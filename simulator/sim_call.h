#pragma once
// The frame around every export of the virtual printer: the journal, the INI
// switches, and where a call's answer goes (return file or caller's buffers).
#include <cstdint>
#include <string>
#include <vector>

#include "driver/UnitDeclaracoes.h"
#include "simulator/arg.h"

namespace kelunord::simulator {

int32_t Call(driver::DriverFnId id, std::vector<Arg>& args);

template <driver::DriverFnId Id, class... A>
int32_t Invoke(A... a) {
  std::vector<Arg> args{MakeArg(a)...};
  return Call(Id, args);
}

// One journal line: name(arg, arg, ...), texts quoted and escaped.
std::string JournalLine(std::string_view name, const std::vector<Arg>& args);

}  // namespace kelunord::simulator
