#pragma once
// Registry helpers and the system-directory helper. Each registry helper opens
// its key, reads or writes one value and closes the key again.
#include <cstdint>
#include <string>

#include "settings/registry.h"

namespace kelunord::settings {

// The settings key and the per-machine Run key, both under HKEY_LOCAL_MACHINE.
inline constexpr const char* kSettingsKey = "\\Software\\Kelunord\\VuvAvirer\\";
inline constexpr const char* kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValueName = "Vuv Avirer";

// The writers create the key when missing and throw RegistryError when the
// value cannot be written. A Boolean is stored as the integer 1 or 0.
void WriteRegBool(RootKey root, const std::string& key, const std::string& name, bool value);
void WriteRegString(RootKey root, const std::string& key, const std::string& name, const std::string& value);
void WriteRegInteger(RootKey root, const std::string& key, const std::string& name, int32_t value);

// The readers never fail: they create the key when missing (outcome not
// examined) and give the default for a missing value, a value of another type
// or anything unreadable. ReadRegString takes string and expandable-string
// values as stored; an empty text gives the default. ReadRegBool is true for
// any non-zero integer.
std::string ReadRegString(RootKey root, const std::string& key, const std::string& name, const std::string& def);
bool ReadRegBool(RootKey root, const std::string& key, const std::string& name, bool def);
int32_t ReadRegInteger(RootKey root, const std::string& key, const std::string& name, int32_t def);

// The Run key's value `name`: written with `data` when flag is true (throws
// RegistryError when it cannot be), deleted when false (never fails; a value
// that is not there is no error).
void SetRunAtStartup(const std::string& name, const std::string& data, bool flag);

// The Windows system directory, without trailing backslash.
std::string GetSystemFolder();

}  // namespace kelunord::settings
