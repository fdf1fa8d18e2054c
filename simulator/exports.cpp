// Every driver function, exported under its plain name.
#include "simulator/sim_call.h"

#if defined(_WIN32)
#define KELUNORD_EXPORT __declspec(dllexport)
#else
#define KELUNORD_EXPORT __attribute__((visibility("default")))
#endif

using kelunord::driver::KI;
using kelunord::driver::KS;
using kelunord::driver::KT;

// Each entry of the list becomes an exported C function that passes its arguments to Invoke under
// its own id; args brings its own parentheses.
#define KELUNORD_DRIVER_FN(number, name, params, args)                 \
  extern "C" KELUNORD_EXPORT int32_t KELUNORD_CALL name params {       \
    return kelunord::simulator::Invoke<kelunord::driver::DriverFnId::name> args; \
  }
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
