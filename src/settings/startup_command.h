#pragma once
// What the login start entry must repeat of this run's command line.
#include <string>

namespace kelunord::settings {

// The driver library chosen by --driver for this run (empty: none chosen).
void SetStartupDriver(const std::string& path);

// The driver chosen by --driver, else KELUNORD_DRIVER; empty for the default.
std::string StartupDriver();

}  // namespace kelunord::settings
