#pragma once
// The command table: each command number selects one driver function, and the
// row's parameter list says how P1, P2, ... become its arguments.
#include <cstdint>
#include <string_view>

#include "bridge/TComando.h"
#include "bridge/request_parser.h"
#include "driver/UnitDeclaracoes.h"

namespace kelunord::bridge {

inline constexpr int32_t kHighestCommand = 288;

// Calls the row's function with the record's parameters converted to the
// row's argument forms. Integer arguments are all converted before the call;
// a ConversionError leaves the function uncalled.
using RowInvoker = int32_t (*)(const driver::DriverApi& api, const TComando& cmd);

struct CommandRow {
  int32_t number;
  driver::DriverFnId function;
  std::string_view name;
  RowInvoker invoke;
};

// The row of a command number, or nullptr for an unassigned command.
const CommandRow* FindCommandRow(int32_t number);

// An integer argument whose parameter does not convert; names the parameter
// (1 for P1), for callers that tell their client which one.
struct ParameterConversionError : ConversionError {
  ParameterConversionError(int param, const std::string& what) : ConversionError(what), parameter(param) {}
  int parameter;
};

// Room of the private buffer behind each text argument.
inline constexpr size_t kTextArgumentRoom = 4096;

}  // namespace kelunord::bridge
