#pragma once
// Finding the printer: each serial port the driver reaches, COM1 to COM9,
// tried in turn through the driver itself (its INI's "Porta", a reload, the
// port opened, a status query), each with the reason the printer is not
// there. The configured port is written back at the end.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/UnitDeclaracoes.h"

namespace kelunord::op {

struct PortTry {
  std::string port;
  int32_t code = 0;  // the driver's answer to the open, or to the status query after it
  bool found = false;
  std::string why;  // in Portuguese, for the person who reads the report
};

struct Detection {
  std::vector<PortTry> ports;
  std::optional<std::string> found;  // the first port where the printer answered
};

using IniWriter = std::function<void(const std::string& section, const std::string& key, const std::string& value)>;

Detection DetectPrinter(const driver::DriverApi& api, const IniWriter& writeIni, const std::string& configuredPort);

// One line per port, then what to do: the port found, whether it is the one
// configured, or where to look when none answered.
std::vector<std::string> DetectionReport(const Detection& d, const std::string& configuredPort);

}  // namespace kelunord::op
