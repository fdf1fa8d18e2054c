#pragma once
// The program's settings record.
#include <cstdint>
#include <string>

namespace kelunord::settings {

struct TStatus {
  bool RunAtStartup = false;  // the Run key holds the program's value
  bool AutoStart = false;     // start the bridge at program start
  bool ArqLog = false;        // write the activity log
  int32_t ExeMode = 1;        // 1 "Relógio" (tray only), 2 "Janela" (window)
  std::string Path = "C:\\";  // the watch directory
  std::string COM = "COM1";   // the serial port name
};

}  // namespace kelunord::settings
