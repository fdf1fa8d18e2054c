#include "bridge/run_control.h"

namespace kelunord::bridge {

std::string PortMessage(const std::string& port) {
  return "Não foi possível abrir a porta de comunicação \"" + port + "\"";
}

bool RunControl::Start() {
  if (bridge_.Api().Kelunord_FI_AbrePortaSerial() != driver::kSuccess) return false;
  timer_.SetEnabled(true);
  return true;
}

void RunControl::Stop() {
  timer_.SetEnabled(false);
  bridge_.Api().Kelunord_FI_FechaPortaSerial();
}

void RunControl::TimerSearchFileTimer(const std::string& watchDir) {
  timer_.SetEnabled(false);
  try {
    bridge_.ProcessCommandFiles(watchDir);
  } catch (...) {
    // A cycle that fails (a vanished watch directory, say) ends quietly; the next tick tries again.
  }
  timer_.SetEnabled(true);
}

}  // namespace kelunord::bridge
