/*
 * Offers a driver function table whose entries record their calls instead of reaching a printer.
 * The constructor points each entry at its own Record function, which turns the arguments into
 * text and passes them to OnCall of the current instance. Plain function pointers carry no object,
 * so g_current supplies it: a RecordingDriver must be alive during a call, and the one built last
 * receives it.
 */
#include "recording_driver.h"

#include <cstring>
#include <stdexcept>

namespace kelunord::testing {
namespace {

using driver::DriverFnId;
RecordingDriver* g_current = nullptr;

// args has an entry for each argument, while texts and ints hold only the pointers of their kind,
// so outputs are matched by position among the text arguments alone.
struct Formatted {
  std::vector<std::string> args;
  std::vector<char*> texts;
  std::vector<int32_t*> ints;
  void Add(char* t) {
    args.push_back(t ? "\"" + std::string(t) + "\"" : "NULL");
    texts.push_back(t);
  }
  void Add(int32_t v) { args.push_back(std::to_string(v)); }
  void Add(int32_t* p) {
    args.push_back("&");
    ints.push_back(p);
  }
};

template <DriverFnId Id, class... A>
int32_t KELUNORD_CALL Record(A... a) {
  Formatted f;
  (f.Add(a), ...);
  return RecordingDriver::Current().OnCall(Id, std::move(f.args), std::move(f.texts), std::move(f.ints));
}

}  // namespace

std::string RecordedCall::Text() const {
  std::string s = name + "(";
  for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
  return s + ")";
}

RecordingDriver::RecordingDriver() {
#define KELUNORD_DRIVER_FN(number, name, params, args) api_.name = &Record<DriverFnId::name>;
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
  g_current = this;
}

RecordingDriver::~RecordingDriver() {
  // A driver built later stays current when an older one is destroyed.
  if (g_current == this) g_current = nullptr;
}

RecordingDriver& RecordingDriver::Current() {
  if (!g_current) throw std::logic_error("no RecordingDriver alive");
  return *g_current;
}

int32_t RecordingDriver::OnCall(DriverFnId id, std::vector<std::string> args, std::vector<char*> texts,
                                std::vector<int32_t*> ints) {
  // The call is stored before the hook runs, so onCall finds it at the end of calls.
  calls.push_back({id, std::string(driver::kDriverFunctions[static_cast<size_t>(id)].name), std::move(args)});
  if (onCall) onCall(id);
  if (id == DriverFnId::Kelunord_FI_RetornoImpressora || id == DriverFnId::Kelunord_FI_RetornoImpressoraMFD)
    for (size_t i = 0; i < ints.size() && i < status.size(); ++i) *ints[i] = status[i];
  // The whole string and a final zero are copied, including zeros inside it; the caller's buffer
  // must have room for that.
  if (auto out = outputs.find(id); out != outputs.end())
    for (size_t i = 0; i < texts.size() && i < out->second.size(); ++i)
      if (texts[i]) std::memcpy(texts[i], out->second[i].c_str(), out->second[i].size() + 1);
  auto r = results.find(id);
  return r != results.end() ? r->second : defaultResult;
}

std::vector<std::string> RecordingDriver::CommandCalls() const {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.id != DriverFnId::Kelunord_FI_RetornoImpressora && c.id != DriverFnId::Kelunord_FI_RetornoImpressoraMFD &&
        c.id != DriverFnId::Kelunord_FI_SetReturnFileName)
      out.push_back(c.Text());
  return out;
}

std::vector<std::string> RecordingDriver::AllCalls() const {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.Text());
  return out;
}

}  // namespace kelunord::testing
