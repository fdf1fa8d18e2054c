#pragma once
// Command line of kelunord-monitor.
#include <string>
#include <vector>

namespace kelunord::app {

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool noWatch = false;        // no file-system wake; the 50 ms polling alone
  bool showSettings = false;   // --settings
  std::vector<std::string> set;  // --set Name=value ...
  std::string driver;          // --driver PATH
  std::string error;           // a bad command line
};

Options ParseOptions(int argc, char** argv);
std::string UsageText();

}  // namespace kelunord::app
