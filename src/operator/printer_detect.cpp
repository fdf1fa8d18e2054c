/*
 * Probes COM1 to COM9 through the driver and words the outcome in Portuguese. Try points the
 * driver at one port by rewriting the INI's "Porta", DetectPrinter repeats that for each port and
 * then restores the configured one, and DetectionReport only formats the result. The INI file and
 * the driver's open port are shared state, so no other driver work may run meanwhile.
 */
#include "operator/printer_detect.h"

#include "driver/driver_ini.h"
#include "platform/case_insensitive.h"

namespace kelunord::op {
namespace {

// What the driver's answer says of a port, as a technician can act on it.
std::string Why(int32_t code) {
  switch (code) {
    case driver::kSuccess: return "impressora encontrada";
    case -5: return "a porta não abre: não existe nesta máquina, ou outro programa a está usando";
    case -6: return "nada responde: nenhuma impressora nesta porta, ou ela está desligada ou com o cabo solto";
    default: return "a impressora não respondeu como esperado (código " + std::to_string(code) + ")";
  }
}

PortTry Try(const driver::DriverApi& api, const IniWriter& writeIni, const std::string& port) {
  writeIni(driver::kIniSection, "Porta", port);
  api.Kelunord_FI_ReloadINIFile();
  // Closes a port left open earlier, so that the open below starts from the new setting.
  api.Kelunord_FI_FechaPortaSerial();
  PortTry t;
  t.port = port;
  t.code = api.Kelunord_FI_AbrePortaSerial();
  // An open port does not prove a printer is there, so the status query's code replaces the
  // open's: open succeeds, query gives -6, and the port counts as not found.
  if (t.code == driver::kSuccess) {
    int32_t a = 0, b = 0, c = 0;
    t.code = api.Kelunord_FI_RetornoImpressora(&a, &b, &c);
    api.Kelunord_FI_FechaPortaSerial();
  }
  t.found = t.code == driver::kSuccess;
  t.why = Why(t.code);
  return t;
}

}  // namespace

Detection DetectPrinter(const driver::DriverApi& api, const IniWriter& writeIni, const std::string& configuredPort) {
  Detection d;
  const auto restore = [&] {
    writeIni(driver::kIniSection, "Porta", configuredPort);
    api.Kelunord_FI_ReloadINIFile();
  };
  try {
    for (int n = 1; n <= 9; ++n) {
      d.ports.push_back(Try(api, writeIni, "COM" + std::to_string(n)));
      // The first answer wins, yet the loop goes on so that the report covers every port: with
      // COM3 and COM5 answering, found stays COM3.
      if (d.ports.back().found && !d.found) d.found = d.ports.back().port;
    }
  } catch (...) {
    restore();  // the configured port comes back however the tries end
    throw;
  }
  restore();
  return d;
}

std::vector<std::string> DetectionReport(const Detection& d, const std::string& configuredPort) {
  std::vector<std::string> lines;
  for (const PortTry& t : d.ports) lines.push_back(t.port + ": " + t.why);
  if (!d.found) {
    lines.push_back(
        "Nenhuma impressora respondeu de COM1 a COM9: confira se ela está ligada, o cabo nas duas pontas e, "
        "num adaptador USB, a porta que o Windows deu a ele.");
  } else if (platform::EqualsIgnoringAsciiCase(*d.found, configuredPort)) {
    lines.push_back("A impressora está em " + *d.found + ", a porta configurada.");
  } else {
    lines.push_back("A impressora está em " + *d.found + "; a porta configurada é " + configuredPort + ".");
  }
  return lines;
}

}  // namespace kelunord::op
