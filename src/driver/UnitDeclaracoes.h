#pragma once
// The driver library's functions as the program imports them: one function
// pointer per export, resolved by name when the library is loaded.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#if defined(_WIN32) && !defined(_WIN64)
#define KELUNORD_CALL __stdcall
#else
#define KELUNORD_CALL
#endif

namespace kelunord::driver {

using KT = char*;     // text: zero-terminated 8-bit (Windows-1252) characters, may be null
using KI = int32_t;   // integer
using KS = int32_t*;  // pointer to an integer the function may fill

// Result code of every driver function; 1 is success.
inline constexpr int32_t kSuccess = 1;

struct DriverApi {
#define KELUNORD_DRIVER_FN(number, name, params, args) int32_t(KELUNORD_CALL* name) params = nullptr;
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
};

// One entry per imported function, in the order of driver_functions.def.
enum class DriverFnId : int {
#define KELUNORD_DRIVER_FN(number, name, params, args) name,
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
};

struct DriverFnInfo {
  DriverFnId id;
  int32_t commandNumber;  // -1 when the command table does not call it
  std::string_view name;
};

inline constexpr std::array kDriverFunctions = {
#define KELUNORD_DRIVER_FN(number, name, params, args) DriverFnInfo{DriverFnId::name, number, #name},
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
};
static_assert(kDriverFunctions.size() == 274);

struct DriverLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A loaded driver library with every function resolved.
class DriverLibrary {
 public:
  // Throws DriverLoadError when the library cannot be loaded or lacks any of
  // the functions; the message names every missing one.
  explicit DriverLibrary(const std::string& path);
  ~DriverLibrary();
  const DriverApi& Api() const { return api_; }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  DriverApi api_;
};

// The library chosen by --driver, else KELUNORD_DRIVER, else the virtual
// printer installed beside the program.
std::string DefaultDriverPath();

}  // namespace kelunord::driver
