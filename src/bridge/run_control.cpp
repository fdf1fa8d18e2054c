#include "bridge/run_control.h"

namespace kelunord::bridge {

std::string PortMessage(const std::string& port) {
  return "Não foi possível abrir a porta de comunicação \"" + port + "\"";
}

bool RunControl::Start() {
  if (bridge_.Api().Kelunord_FI_AbrePortaSerial() != driver::kSuccess) return false;
  timer_.SetEnabled(true);
  if (companion_) companion_->RunStateChanged(true);
  return true;
}

void RunControl::Stop() {
  timer_.SetEnabled(false);
  if (companion_) companion_->RunStateChanged(false);
  bridge_.Api().Kelunord_FI_FechaPortaSerial();
}

void RunControl::TimerSearchFileTimer(const std::string& watchDir) {
  timer_.SetEnabled(false);
  try {
    bridge_.ProcessCommandFiles(watchDir);
  } catch (...) {
    // A cycle that fails (a vanished watch directory, say) ends quietly; the next tick tries again.
  }
  if (companion_) companion_->AfterCycle();  // answers its requests itself, failures included
  timer_.SetEnabled(true);
}

}  // namespace kelunord::bridge
