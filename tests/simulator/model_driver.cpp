/*
 * Turns a function name and text parameters into a direct call on the printer model. The driver's
 * function list supplies the argument kinds, by which Call converts each text; it then applies the
 * current config, runs the command and copies the outcome into a Reply. Status and Value are built
 * on Call. The model reads the clock through a reference to this object, and a restart replaces
 * the model but keeps the state file.
 */
#include "model_driver.h"

#include <stdexcept>

namespace kelunord::testing {
namespace {

using simulator::Arg;

// Every type other than KT and KI counts as an integer pointer, so a new parameter type needs its
// own branch here.
template <class T> constexpr Arg::Kind KindOf() {
  if constexpr (std::is_same_v<T, driver::KT>) return Arg::Text;
  else if constexpr (std::is_same_v<T, driver::KI>) return Arg::Int;
  else return Arg::IntPtr;
}
template <class F> struct Kinds;
template <class... A> struct Kinds<int32_t(A...)> {
  static std::vector<Arg::Kind> Get() { return {KindOf<A>()...}; }
};

struct Signature {
  driver::DriverFnId id;
  std::string_view name;
  std::vector<Arg::Kind> kinds;
};

const std::vector<Signature>& Signatures() {
  using driver::KI, driver::KS, driver::KT;
  // ArgKinds uses the enum value as an index, so the list must keep the order of DriverFnId.
  static const std::vector<Signature> all = {
#define KELUNORD_DRIVER_FN(number, name, params, args) {driver::DriverFnId::name, #name, Kinds<int32_t params>::Get()},
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
  };
  return all;
}

// 10 March 2026, 10:00 local time (months count from 0). Tests expect dates such as 100326 from
// it. With tm_isdst at -1, mktime works out daylight saving itself.
std::time_t LocalNoon() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 10;
  t.tm_hour = 10;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace

std::vector<Arg::Kind> ArgKinds(driver::DriverFnId id) { return Signatures()[static_cast<size_t>(id)].kinds; }

driver::DriverFnId FunctionId(std::string_view name) {
  for (const auto& s : Signatures())
    if (s.name == name || s.name == "Kelunord_FI_" + std::string(name)) return s.id;
  throw std::invalid_argument("no driver function " + std::string(name));
}

ModelDriver::ModelDriver() : now(LocalNoon()) {
  config.tape = tapePath().string();
  Restart();
}

void ModelDriver::Restart() {
  // The lambda reads now at each call, so NextDay takes effect without a restart.
  model_ = std::make_unique<simulator::PrinterModel>(statePath(), [this] { return now; });
  model_->Configure(config);
}

Reply ModelDriver::Call(std::string_view function, const std::vector<std::string>& params) {
  const driver::DriverFnId id = FunctionId(function);
  const auto kinds = ArgKinds(id);
  std::vector<std::vector<char>> texts(kinds.size());
  std::array<int32_t, 4> ints{};
  std::vector<Arg> args;
  size_t next = 0, intPtr = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    // Integer pointers use up no parameter, and missing parameters count as empty.
    const std::string p = kinds[i] == Arg::IntPtr || next >= params.size() ? std::string() : params[next++];
    if (kinds[i] == Arg::Text) {
      texts[i].assign(p.begin(), p.end());
      texts[i].resize(4096, '\0');  // as the bridge's private buffers
      args.push_back(simulator::MakeArg(p.empty() ? nullptr : texts[i].data()));
    } else if (kinds[i] == Arg::Int) {
      args.push_back(simulator::MakeArg(static_cast<int32_t>(p.empty() ? 0 : std::stol(p))));
    } else {
      args.push_back(simulator::MakeArg(&ints[intPtr++ % ints.size()]));
    }
  }
  // Applied before each command, so a test can change config between two calls.
  model_->Configure(config);
  simulator::Outcome o = model_->Handle(id, args);
  return Reply{o.result, o.values, o.ints, o.readout};
}

std::array<int32_t, 4> ModelDriver::Status() {
  Reply r = Call("RetornoImpressoraMFD");
  std::array<int32_t, 4> s{};
  for (size_t i = 0; i < 4 && i < r.ints.size(); ++i) s[i] = r.ints[i];
  return s;
}

std::string ModelDriver::Value(std::string_view function, const std::vector<std::string>& params) {
  Reply r = Call(function, params);
  // A failure becomes a text such as "<result -1>", which shows up in a failed comparison.
  if (r.result != 1 || r.values.empty()) return "<result " + std::to_string(r.result) + ">";
  return r.values.back();
}

std::string ModelDriver::Tape() const {
  std::error_code ec;
  return std::filesystem::exists(tapePath(), ec) ? ReadFile(tapePath()) : std::string();
}

}  // namespace kelunord::testing
