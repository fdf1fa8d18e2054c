#include "virtual_printer_control.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;

// Each arming carries a label of its own, so that the same point armed again
// counts again even if the printer never read the keys in between.
std::string PointKey(std::string function, int occurrence, At at) {
  static int armings = 0;
  if (!function.empty() && function.back() == '(') function.pop_back();
  return function + "," + std::to_string(occurrence) + "," + (at == At::After ? "depois" : "antes") + "," +
         std::to_string(++armings);
}

// The printer writes it beside its INI file when it stands at the point.
fs::path MarkerPath(const TestPrefix& prefix) { return prefix.iniPath().parent_path() / "zarovi32.parada"; }

void SetPoint(TestPrefix& prefix, const std::string& point, const std::string& fault) {
  // The fault first: a point already armed never meets the wrong fault.
  prefix.SetIni("simulador", "Parada", "");
  prefix.SetIni("simulador", "ParadaFalha", fault);
  prefix.SetIni("simulador", "Parada", point);
}

}  // namespace

PrinterHold::PrinterHold(TestPrefix& prefix, const std::string& function, int occurrence, At at)
    : prefix_(prefix), marker_(MarkerPath(prefix)) {
  std::error_code ec;
  fs::remove(marker_, ec);
  SetPoint(prefix, PointKey(function, occurrence, at), "");
}

PrinterHold::~PrinterHold() { Release(); }

bool PrinterHold::WaitHeld(std::chrono::milliseconds timeout) const {
  for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
    if (fs::exists(marker_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return fs::exists(marker_);
}

std::string PrinterHold::HeldCall() const {
  std::ifstream in(marker_);
  std::string line;
  std::getline(in, line);
  return line;
}

void PrinterHold::Release() {
  if (released_) return;
  released_ = true;
  ClearPrinterStop(prefix_);
  std::error_code ec;
  fs::remove(marker_, ec);
}

void SetPrinterFaultAt(TestPrefix& prefix, const std::string& function, int occurrence, At at, PrinterFault fault) {
  SetPoint(prefix, PointKey(function, occurrence, at), fault == PrinterFault::PowerOff ? "desligada" : "sem_papel");
}

void SetPrinterResultAt(TestPrefix& prefix, const std::string& function, int occurrence, At at, int code) {
  SetPoint(prefix, PointKey(function, occurrence, at), "resultado=" + std::to_string(code));
}

void ClearPrinterStop(TestPrefix& prefix) {
  prefix.SetIni("simulador", "Parada", "");
  prefix.SetIni("simulador", "ParadaFalha", "");
}

}  // namespace kelunord::testing
