#pragma once
// The program with its windows.
#include <string>

namespace kelunord::ui {

// Loads the driver library (driverPath, or the default one when empty),
// creates the windows, runs the start-up and the application's loop until the
// end of the program is confirmed. fileWake runs a job cycle as soon as a
// command file appears (off: the 50 ms polling alone). Returns the exit status.
int RunGui(int argc, char** argv, const std::string& driverPath, bool fileWake);

}  // namespace kelunord::ui
