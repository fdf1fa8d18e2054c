#pragma once
// Requests of the older driver generation (Rerivu.cmd): their numbers and
// parameters are rewritten onto the current command table before dispatch.
#include <string>

namespace kelunord::bridge {

class CommandBridge;

// Rewrites the bridge's command record in place and dispatches it (several
// times for the multi-form programming). Throws on a failed request.
void TranslateLegacy(CommandBridge& bridge, const std::string& watchDir, int fieldCount);

}  // namespace kelunord::bridge
