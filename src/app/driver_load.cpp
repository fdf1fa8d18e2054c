/*
 * Turns a driver path into a loaded library, or into one Portuguese explanation that goes to
 * standard error and to the caller's callback alike.
 */
#include "app/driver_load.h"

#include <iostream>

#include "platform/dynamic_library.h"

namespace kelunord::app {

std::string DriverNotLoadedText(const std::string& path, const std::string& why) {
  return "A biblioteca do driver não pôde ser carregada: " + path + " (" + why +
         "). Indique o arquivo certo com --driver CAMINHO ou com a variável KELUNORD_DRIVER; a impressora "
         "virtual instalada com o programa fica em " +
         platform::DefaultDriverLibrary() + ".";
}

std::unique_ptr<driver::DriverLibrary> LoadDriverLibrary(const std::string& path,
                                                         const std::function<void(const std::string&)>& report) {
  // Resolved before the attempt, so the failure text names the file really tried even when no path
  // was given.
  const std::string file = path.empty() ? driver::DefaultDriverPath() : path;
  try {
    // Only DriverLoadError becomes a null result; other exceptions pass to the caller.
    return std::make_unique<driver::DriverLibrary>(file);
  } catch (const driver::DriverLoadError& e) {
    const std::string text = DriverNotLoadedText(file, e.what());
    std::cerr << "kelunord-monitor: " << text << std::endl;
    // The default callback is empty, and calling an empty std::function would throw.
    if (report) report(text);
    return nullptr;
  }
}

}  // namespace kelunord::app
