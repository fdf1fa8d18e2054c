#pragma once
// Loading and saving the settings record.
#include "settings/TStatus.h"

namespace kelunord::settings {

// Fills the record from the registry; missing or unreadable values take their
// defaults. Sets logEnabled to ArqLog. Never fails.
void LoadSettings(TStatus& status, bool& logEnabled);

}  // namespace kelunord::settings
