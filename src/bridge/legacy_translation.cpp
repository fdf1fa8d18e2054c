#include "bridge/legacy_translation.h"

#include "bridge/UnitComandos.h"

namespace kelunord::bridge {

void TranslateLegacy(CommandBridge& bridge, const std::string& watchDir, int /*fieldCount*/) {
  // Legacy numbering is not translated yet: the request runs under its own number.
  bridge.Dispatch(watchDir);
}

}  // namespace kelunord::bridge
