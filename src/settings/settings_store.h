#pragma once
// Loading and saving the settings record.
#include "driver/UnitDeclaracoes.h"
#include "settings/TStatus.h"

namespace kelunord::settings {

// Fills the record from the registry; missing or unreadable values take their
// defaults. Sets logEnabled to ArqLog. Never fails.
void LoadSettings(TStatus& status, bool& logEnabled);

// Writes every setting and the Run-key value; sets logEnabled to ArqLog.
// Throws at the first value that cannot be written (earlier ones stay written).
void SaveSettings(const TStatus& status, bool& logEnabled);

// What a confirmed settings dialog does, shared with `--set`: save the
// settings, write the driver INI keys "Path" and "Porta", reload the driver's
// INI file. Throws at the failing step; nothing after it runs.
void ApplyConfirmedSettings(const TStatus& status, bool& logEnabled, const driver::DriverApi& api);

}  // namespace kelunord::settings
