#pragma once
// The virtual printer's physical state, changed while it runs: it reads these
// keys again at its next call once the INI file changed, with no reload, so
// that a test can switch the printer off between two requests or let the
// paper run out in the middle of a receipt.
#include "monitor_process.h"

namespace kelunord::testing {

enum class Paper { Loaded, NearEnd, Out };

inline void SetPrinterPower(TestPrefix& prefix, bool on) { prefix.SetIni("simulador", "Ligada", on ? "1" : "0"); }

inline void SetPrinterPaper(TestPrefix& prefix, Paper paper) {
  prefix.SetIni("simulador", "Papel", paper == Paper::Out ? "0" : paper == Paper::NearEnd ? "1" : "");
}

// A result code that every command answers without reaching the printer
// (a cable pulled, a printer that does not answer); 0 ends it.
inline void SetPrinterForcedResult(TestPrefix& prefix, int code) {
  prefix.SetIni("simulador", "Resultado", code ? std::to_string(code) : "");
}

}  // namespace kelunord::testing
