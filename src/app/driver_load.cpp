/*
 * Keeps both the default path lookup and the library's constructor inside one try, so a
 * std::exception from either reaches callers as a null pointer, which they must test before using
 * the library.
 */
#include "app/driver_load.h"

#include <exception>
#include <iostream>

namespace kelunord::app {

std::unique_ptr<driver::DriverLibrary> LoadDriverLibrary(const std::string& path,
                                                         const std::function<void(const std::string&)>& report) {
  try {
    return std::make_unique<driver::DriverLibrary>(path.empty() ? driver::DefaultDriverPath() : path);
  } catch (const std::exception& e) {
    std::cerr << "kelunord-monitor: " << e.what() << std::endl;
    if (report) report(e.what());
    return nullptr;
  }
}

}  // namespace kelunord::app
