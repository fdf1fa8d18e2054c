/*
 * Keeps one process-wide driver path; while it is empty, the environment decides.
 */
#include "settings/startup_command.h"

#include <cstdlib>

namespace kelunord::settings {
namespace {
std::string& ChosenDriver() {
  static std::string driver;
  return driver;
}
}  // namespace

void SetStartupDriver(const std::string& path) { ChosenDriver() = path; }

std::string StartupDriver() {
  if (!ChosenDriver().empty()) return ChosenDriver();
  const char* env = std::getenv("KELUNORD_DRIVER");
  // getenv gives null for an unset variable, and a std::string cannot be built from null.
  return env ? env : "";
}

}  // namespace kelunord::settings
