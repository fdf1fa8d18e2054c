/*
 * Runs each printer call as a transaction on a copy of the state. Handle finds the handler, loads
 * the state on first use and gives the handler the copy and an empty tape. The copy becomes the
 * state only after a changed text has been saved, and the tape file is written last, so a failed
 * tape write is reported but does not undo the command. Refusals end in Refuse, which keeps the
 * status values that the next call's Env passes on.
 */
#include "simulator/printer_model.h"

#include <cstdio>

#include "platform/plain_files.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;

void Complain(const std::string& what) { std::fprintf(stderr, "virtual printer: %s\n", what.c_str()); }

bool AsksForStatus(DriverFnId id) {
  return id == DriverFnId::Kelunord_FI_RetornoImpressora || id == DriverFnId::Kelunord_FI_RetornoImpressoraMFD;
}

}  // namespace

PrinterModel::PrinterModel(std::filesystem::path stateFile, Clock clock)
    : file_(std::move(stateFile)), clock_(std::move(clock)) {}

// A state file that cannot be read is reported at every call and never
// replaced: the fiscal memory it holds is not ours to reset.
bool PrinterModel::EnsureLoaded() {
  if (state_) return true;
  try {
    std::optional<PrinterState> loaded = file_.Load();
    if (!loaded) {
      PrinterState fresh = NewPrinterState(clock_());
      const std::string text = SerializeState(fresh);
      file_.Save(text);
      saved_ = text;
      state_ = std::move(fresh);
      return true;
    }
    // Holds the state as this code writes it, not the file's raw text, so Handle's comparison
    // finds changed data and not mere differences in layout.
    saved_ = SerializeState(*loaded);
    state_ = std::move(loaded);
    return true;
  } catch (const std::exception& e) {
    Complain(std::string("state file ") + file_.Path().string() + ": " + e.what());
    return false;
  }
}

const PrinterState* PrinterModel::State() { return EnsureLoaded() ? &*state_ : nullptr; }

Env PrinterModel::MakeEnv() const {
  Env env;
  // Reads state_, so EnsureLoaded must have succeeded. The hour is added before the date is taken:
  // 23:30 becomes 00:30 of the next day.
  env.now = clock_() + (state_->options.summerTime ? 3600 : 0);
  const std::tm local = LocalTime(env.now);
  env.today = DateOf(local);
  env.time = TimeOf(local);
  env.paperOut = config_.paperOut;
  env.paperNearEnd = config_.paperNearEnd;
  env.lastAck = ack_;
  env.lastBits = bits_;
  return env;
}

Outcome PrinterModel::Refuse(int32_t bits, int32_t result) {
  ack_ = status::kRefused;
  bits_ = bits;
  Outcome o;
  o.result = result;
  return o;
}

Outcome PrinterModel::Handle(DriverFnId id, const std::vector<Arg>& args) {
  Outcome out;
  const Handler handler = FindHandler(id);
  // Returns the default result 1 without touching the state file.
  if (!handler) return out;
  if (!EnsureLoaded()) {
    out.result = -1;
    return out;
  }
  const Env env = MakeEnv();
  PrinterState work = *state_;
  Tape tape;
  const Params params(args);
  Ctx ctx{work, params, out, tape, env};
  try {
    handler(ctx);
  } catch (const Refused& r) {
    return Refuse(r.bits, 1);
  } catch (const BadParameter&) {
    return Refuse(status::kInvalidParameter, -2);
  } catch (const RateNotProgrammed&) {
    return Refuse(status::kRateNotProgrammed, -3);
  }
  // A status query leaves before the commit; otherwise it would overwrite the status values of the
  // command it asks about.
  if (AsksForStatus(id)) return out;
  // Without paper nothing prints: a command that would print is refused
  // whole, so an item that cannot be printed is not sold either.
  if (env.paperOut && !tape.Empty()) return Refuse(status::kNotInThisState, 1);

  // Counted before serializing, so the saved text includes the lines of this call.
  work.counters.linesPrinted += static_cast<int64_t>(tape.Lines().size());
  std::string text = SerializeState(work);
  if (text != saved_) {
    try {
      file_.Save(text);
    } catch (const std::exception& e) {
      Complain(std::string("state file ") + file_.Path().string() + ": " + e.what());
      return Refuse(0, -1);
    }
    // Updated only after a successful save, so after a failure the next call still compares with
    // what was last saved.
    saved_ = std::move(text);
    out.changed = true;
  }
  state_ = std::move(work);
  ack_ = status::kAccepted;
  bits_ = 0;
  if (!tape.Empty()) out.changed = true;
  if (!tape.Empty() && !config_.tape.empty()) {
    try {
      platform::AppendToPlainFile(config_.tape, tape.Text());
    } catch (const std::exception& e) {
      Complain(std::string("paper tape: ") + e.what());
    }
  }
  return out;
}

}  // namespace kelunord::simulator
