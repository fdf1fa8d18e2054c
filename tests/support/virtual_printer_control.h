#pragma once
// The virtual printer's physical state, changed while it runs: it reads these
// keys again at its next call once the INI file changed, with no reload, so
// that a test can switch the printer off between two requests or let the
// paper run out in the middle of a receipt. And its stopping points: the
// printer held at the n-th call of a function, or a fault met at that call,
// so that a test acts at a known moment instead of guessing how long the
// printer takes.
#include <chrono>
#include <filesystem>
#include <string>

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

// Before the call's work (nothing printed or changed yet), or after it (the
// printer did the work; the caller does not have the answer yet).
enum class At { Before, After };

// What the printer meets at a stopping point instead of waiting: the named
// live key is flipped at that call (see SetPrinterPower and the others).
enum class PrinterFault { PowerOff, PaperOut };

// The printer held at the n-th call of `function` counted from now (a name
// such as "Kelunord_FI_VendeItem", a trailing "(" allowed). While held it
// answers nobody; Release() lets it go on, and so does the destructor, which
// also clears the point, so that a monitor started again is not held.
class PrinterHold {
 public:
  PrinterHold(TestPrefix& prefix, const std::string& function, int occurrence, At at);
  ~PrinterHold();
  PrinterHold(const PrinterHold&) = delete;
  PrinterHold& operator=(const PrinterHold&) = delete;

  // True once the printer stands at the point.
  bool WaitHeld(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // The journal line of the held call.
  std::string HeldCall() const;
  // Clears the point and lets the printer go on.
  void Release();

 private:
  TestPrefix& prefix_;
  std::filesystem::path marker_;
  bool released_ = false;
};

// The printer meets `fault` at the n-th call of `function` counted from now:
// before its work, that call already meets it; after, the next one does. The
// fault stays until the test mends it (SetPrinterPower, SetPrinterPaper).
void SetPrinterFaultAt(TestPrefix& prefix, const std::string& function, int occurrence, At at, PrinterFault fault);
// A forced result from the n-th call on (SetPrinterForcedResult(prefix, 0) ends it).
void SetPrinterResultAt(TestPrefix& prefix, const std::string& function, int occurrence, At at, int code);
// No stopping point any more.
void ClearPrinterStop(TestPrefix& prefix);

}  // namespace kelunord::testing
