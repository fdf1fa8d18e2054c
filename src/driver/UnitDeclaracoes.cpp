/*
 * Loads the driver library and fills the function table by exported name, all or nothing: a
 * constructor that returns has set each pointer.
 */
#include "driver/UnitDeclaracoes.h"

#include <cstdlib>

#include "platform/dynamic_library.h"
#include "platform/paths.h"

namespace kelunord::driver {

struct DriverLibrary::Handle {
  platform::DynamicLibrary lib;
  explicit Handle(const std::string& path) : lib(path) {}
};

DriverLibrary::DriverLibrary(const std::string& path) {
  try {
    handle_ = std::make_unique<Handle>(path);
  } catch (const platform::LibraryError& e) {
    throw DriverLoadError(e.what());
  }
  std::string missing;
// Expands to one if/else per entry of driver_functions.def. Misses are collected instead of thrown
// at once, so one error can list them all.
#define KELUNORD_DRIVER_FN(number, name, params, args)                        \
  if (void* sym = handle_->lib.Symbol(#name))                                 \
    api_.name = reinterpret_cast<decltype(api_.name)>(sym);                   \
  else                                                                        \
    missing += (missing.empty() ? "" : ", ") + std::string(#name);
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
  if (!missing.empty())
    throw DriverLoadError("driver library " + path + " lacks the functions: " + missing);
}

// Defaulted here, where Handle is complete: unique_ptr needs the full type to delete it.
DriverLibrary::~DriverLibrary() = default;

std::string DefaultDriverPath() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("KELUNORD_DRIVER"); env && *env) return env;
  return platform::DefaultDriverLibrary();
}

}  // namespace kelunord::driver
