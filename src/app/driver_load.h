#pragma once
// The driver library the program serves with, loaded once for every way the
// program runs (the windows, the headless host, the service).
#include <functional>
#include <memory>
#include <string>

#include "driver/UnitDeclaracoes.h"

namespace kelunord::app {

// The library at `path`, or the default one when it is empty. One that does
// not load is said on the standard error and to `report` (a window's box,
// when there is one), in DriverNotLoadedText's words, and null comes back
// (the caller exits with kExitNoDriver).
// What the technician reads when the library at `path` did not load for
// `why`: the file looked for, how to name another, where the virtual printer is.
std::string DriverNotLoadedText(const std::string& path, const std::string& why);

std::unique_ptr<driver::DriverLibrary> LoadDriverLibrary(const std::string& path,
                                                         const std::function<void(const std::string&)>& report = {});

}  // namespace kelunord::app
