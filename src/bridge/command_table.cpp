#include "bridge/command_table.h"

#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "bridge/request_parser.h"

namespace kelunord::bridge {
namespace {

using driver::KI;
using driver::KS;
using driver::KT;

// Storage behind the arguments of one call: a private zeroed buffer per text
// argument, large enough that a driver writing a result into it stays inside.
struct CallStorage {
  std::array<std::vector<char>, kParamCount> text;
  int32_t scratch = 0;
};

template <class A>
A MakeArgument(const TComando& cmd, size_t index, CallStorage& storage);

template <>
KT MakeArgument<KT>(const TComando& cmd, size_t index, CallStorage& storage) {
  const std::string& p = cmd.P[index];
  if (p.empty()) return nullptr;
  auto& buf = storage.text[index];
  buf.assign(std::max(kTextArgumentRoom, p.size() + 1), '\0');
  std::copy(p.begin(), p.end(), buf.begin());
  return buf.data();
}

template <>
KI MakeArgument<KI>(const TComando& cmd, size_t index, CallStorage&) {
  try {
    return StrToIntStrict(cmd.P[index]);
  } catch (const ConversionError& e) {
    throw ParameterConversionError(static_cast<int>(index) + 1, e.what());
  }
}

template <>
KS MakeArgument<KS>(const TComando&, size_t, CallStorage& storage) {
  return &storage.scratch;  // all scratch arguments of a call share one integer
}

template <class... A, size_t... I>
int32_t CallWith(int32_t(KELUNORD_CALL* fn)(A...), const TComando& cmd, std::index_sequence<I...>) {
  CallStorage storage;
  // Braced initialisation evaluates left to right: every conversion happens before the call.
  std::tuple<A...> args{MakeArgument<A>(cmd, I, storage)...};
  return std::apply(fn, args);
}

template <class... A>
int32_t Call(int32_t(KELUNORD_CALL* fn)(A...), const TComando& cmd) {
  return CallWith(fn, cmd, std::index_sequence_for<A...>{});
}

template <auto Member>
int32_t InvokeRow(const driver::DriverApi& api, const TComando& cmd) {
  return Call(api.*Member, cmd);
}

std::array<const CommandRow*, kHighestCommand + 1> BuildIndex();

constexpr std::array kRows = {
#define KELUNORD_DRIVER_FN(number, name, params, args) \
  CommandRow{number, driver::DriverFnId::name, #name, &InvokeRow<&driver::DriverApi::name>},
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
};

std::array<const CommandRow*, kHighestCommand + 1> BuildIndex() {
  std::array<const CommandRow*, kHighestCommand + 1> index{};
  for (const auto& row : kRows)
    if (row.number >= 0) index[static_cast<size_t>(row.number)] = &row;
  return index;
}

const std::array<const CommandRow*, kHighestCommand + 1> kIndex = BuildIndex();

}  // namespace

const CommandRow* FindCommandRow(int32_t number) {
  if (number < 0 || number > kHighestCommand) return nullptr;
  return kIndex[static_cast<size_t>(number)];
}

}  // namespace kelunord::bridge
