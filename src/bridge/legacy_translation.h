#pragma once
// Requests of the older driver generation (Rerivu.cmd): their numbers and
// parameters are rewritten onto the current command table before dispatch.
#include <stdexcept>
#include <string>

namespace kelunord::bridge {

class CommandBridge;
class ReplySink;

// A legacy request that cannot be translated (the caller logs COD002).
struct LegacyRequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The longest payment-form name that the multi-form programming accepts.
inline constexpr size_t kLegacyFormNameLimit = 16;
// The reply of a multi-form request with a longer name.
inline constexpr const char* kLegacyFormNameTooLong = "6,0,1";

// Rewrites the bridge's command record in place and dispatches it (once per
// field for the multi-form programming), answering into sink. Throws on a
// failed request: a sub-code that is not an integer, a multi-form request
// without fields, or whatever the dispatcher throws.
void TranslateLegacy(CommandBridge& bridge, ReplySink& sink, int fieldCount);

}  // namespace kelunord::bridge
