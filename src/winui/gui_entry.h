#pragma once
// kelunord-monitor.exe as the Windows tray program (a GUI-subsystem program).
#include <string>

namespace kelunord::winui {

// Loads the driver library (driverPath, or the default one when empty),
// creates the windows, runs the start-up and the message loop until the end
// of the program is confirmed. Returns the exit status.
int RunGui(const std::string& driverPath, bool fileWake);

// The modes without windows (--headless, --help, --settings...) write to the
// console of the command line that started the program; a program started
// with no console and no redirected output gets a console of its own when
// createIfNone (--headless, so that it still stops on the console's close).
// Output that the parent redirected stays where it goes.
void UseParentConsole(bool createIfNone);

}  // namespace kelunord::winui
