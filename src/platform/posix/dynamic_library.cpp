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

std::string DefaultDriverLibrary() { return (ExecutableDir() / DefaultDriverFileName()).string(); }

}  // namespace kelunord::platform
