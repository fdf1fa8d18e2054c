#pragma once
// Loading and saving the settings record.
#include "driver/UnitDeclaracoes.h"
#include "settings/TStatus.h"

namespace kelunord::settings {

// Fills the record from the registry; missing or unreadable values take their
// defaults. Sets logEnabled to ArqLog. Never fails.
void LoadSettings(TStatus& status, bool& logEnabled);

// The load that the monitor serves on: LoadSettings, then refused with
// SettingsRefused (settings_check.h) when the store cannot be read (the
// record then holds the defaults, logEnabled false) or COM or ExeMode is out
// of range (the record then holds them as stored). A missing store or value
// still takes its default.
void LoadServingSettings(TStatus& status, bool& logEnabled);

// Writes every setting and the Run-key value; sets logEnabled to ArqLog.
// Throws at the first value that cannot be written (earlier ones stay written).
void SaveSettings(const TStatus& status, bool& logEnabled);

// What a confirmed settings dialog does, shared with `--set`: save the
// settings, write the driver INI keys "Path" and "Porta", reload the driver's
// INI file. Throws at the failing step; nothing after it runs.
void ApplyConfirmedSettings(const TStatus& status, bool& logEnabled, const driver::DriverApi& api);

}  // namespace kelunord::settings
