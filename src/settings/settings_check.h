#pragma once
// Settings the monitor must not serve on. Defaults stand in for a store that
// is not there yet or a value never written (a new machine), never for a
// store that could not be read or a value out of range: those could drive
// the wrong printer or watch the wrong directory.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/TStatus.h"

namespace kelunord::settings {

// what(): in Portuguese (UTF-8), the place, the line or the values, and what
// to do; meant for the console, the activity log and the window alike.
struct SettingsRefused : std::runtime_error {
  enum class Cause { Unreadable, OutOfRange };
  SettingsRefused(Cause why, const std::string& text, std::vector<std::string> names = {});
  Cause cause;
  std::vector<std::string> values;  // OutOfRange: the names of the values, in the record's order
};

// The ports the driver library reaches the printer on: COM1 to COM9, in any case.
bool IsSerialPortName(std::string_view name);
// 1 "Relógio" (tray only) or 2 "Janela".
inline bool IsExeMode(int32_t mode) { return mode == 1 || mode == 2; }

// Throws SettingsRefused (OutOfRange) naming every value of the record that
// the monitor cannot serve with.
void CheckServingValues(const TStatus& status);

// The refusal of settings whose store could not be read for `why` (a
// RegistryUnreadable names the line).
SettingsRefused UnreadableSettings(const std::exception& why);

}  // namespace kelunord::settings
