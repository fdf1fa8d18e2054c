#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include "platform/paths.h"

namespace kelunord::platform {

DynamicLibrary::DynamicLibrary(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* err = dlerror();
    throw LibraryError("cannot load driver library " + path + ": " + (err ? err : "unknown error"));
  }
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_) dlclose(handle_);
}

void* DynamicLibrary::Symbol(const std::string& name) const { return dlsym(handle_, name.c_str()); }

std::string DefaultDriverFileName() { return "libzarovi32.so"; }

// Beside the program (the build tree), else in the installed program's private
// library directory, given relative to the program's directory at build time.
std::string DefaultDriverLibrary() {
  const std::filesystem::path beside = ExecutableDir() / DefaultDriverFileName();
#ifdef KELUNORD_PRIVATE_LIBDIR
  const std::filesystem::path installed = ExecutableDir() / KELUNORD_PRIVATE_LIBDIR / DefaultDriverFileName();
  std::error_code ec;
  if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec))
    return installed.lexically_normal().string();
#endif
  return beside.string();
}

}  // namespace kelunord::platform
