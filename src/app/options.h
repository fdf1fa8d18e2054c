#pragma once
// Command line of kelunord-monitor. One table of options drives both the
// parsing and --help, so that neither can name an option the other lacks.
#include <span>
#include <string>
#include <vector>

namespace kelunord::app {

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool noWatch = false;        // no file-system wake; the 50 ms polling alone
  bool showSettings = false;   // --settings
  bool service = false;        // --service: the Windows service, under the service control manager
  bool detect = false;         // --detect: look for the printer on COM1 to COM9
  std::vector<std::string> set;  // --set Name=value ...
  std::string driver;          // --driver PATH
  std::string error;           // a bad command line
};

struct OptionRow {
  const char* name;      // "--driver"
  const char* value;     // what follows it in --help ("PATH"), or nullptr for a flag
  const char* help;      // one line for --help
  void (*take)(Options&, const std::string& value);
};

// Every option of kelunord-monitor, in the order --help lists them.
std::span<const OptionRow> MonitorOptions();

Options ParseOptions(int argc, char** argv);
std::string UsageText();

}  // namespace kelunord::app
