#pragma once
// A shared library loaded at run time, functions looked up by exported name.
#include <memory>
#include <stdexcept>
#include <string>

namespace kelunord::platform {

struct LibraryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DynamicLibrary {
 public:
  explicit DynamicLibrary(const std::string& path);  // throws LibraryError
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of an exported function, or nullptr when there is none.
  void* Symbol(const std::string& name) const;

 private:
  void* handle_ = nullptr;
};

// File name of the virtual printer library on this platform.
std::string DefaultDriverFileName();

// The driver library to load when none is chosen: the virtual printer beside
// the program (POSIX); on Windows its bare file name, which the loader looks
// for in the program's directory first and then along the DLL search path,
// where a maker's library installed in the system directory is found.
std::string DefaultDriverLibrary();

}  // namespace kelunord::platform
