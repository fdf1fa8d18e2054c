#pragma once
// kelunord-monitor.exe as the Windows tray program (a GUI-subsystem program).
#include <string>

#include "operator/operator_deps.h"

namespace kelunord::winui {

class GuiEntry {
 public:
  // A console that Windows made for the program alone (started from a
  // shortcut) is let go at once, so that only the windows and the tray icon
  // remain; a console the program shares with a command line stays.
  GuiEntry();

  // A failure that ends the program before the windows come (UTF-8).
  void ShowFailure(const std::string& text);
  // Creates the windows on `deps`, runs the start-up and the message loop
  // until the end of the program is confirmed. fileWake runs a job cycle as
  // soon as a command file appears. Returns the exit status.
  int Run(op::OperatorDeps deps, bool fileWake);
};

}  // namespace kelunord::winui
