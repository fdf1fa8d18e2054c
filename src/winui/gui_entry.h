#pragma once
// kelunord-monitor.exe as the Windows tray program (a GUI-subsystem program).
#include <string>

namespace kelunord::winui {

// Loads the driver library (driverPath, or the default one when empty),
// creates the windows, runs the start-up and the message loop until the end
// of the program is confirmed. Returns the exit status. A console that Windows
// made for the program alone (started from a shortcut) is let go at once, so
// that only the windows and the tray icon remain; a console the program shares
// with a command line stays.
int RunGui(const std::string& driverPath, bool fileWake);


}  // namespace kelunord::winui
