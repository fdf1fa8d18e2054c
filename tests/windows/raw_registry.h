#pragma once
// The registry as stored, read and written past the program's own helpers,
// in the view the program uses (that of 32-bit programs).
#include <windows.h>

#include <optional>
#include <string>

namespace kelunord::testing {

inline constexpr REGSAM kProgramView = KEY_WOW64_32KEY;

struct RawValue {
  DWORD type = REG_NONE;
  std::string bytes;
};

// A value of HKEY_LOCAL_MACHINE\key; nullopt when the key or value is missing.
inline std::optional<RawValue> ReadRaw(const char* key, const char* name) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | kProgramView, &h) != ERROR_SUCCESS) return std::nullopt;
  RawValue raw;
  DWORD size = 0;
  LONG r = RegQueryValueExA(h, name, nullptr, &raw.type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    raw.bytes.resize(size);
    r = RegQueryValueExA(h, name, nullptr, &raw.type, reinterpret_cast<BYTE*>(raw.bytes.data()), &size);
  }
  RegCloseKey(h);
  return r == ERROR_SUCCESS ? std::optional<RawValue>(raw) : std::nullopt;
}

// Stores a value, creating the key; false when that fails.
inline bool WriteRaw(const char* key, const char* name, DWORD type, const std::string& bytes) {
  HKEY h;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS | kProgramView, nullptr, &h,
                      nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
  RegCloseKey(h);
  return r == ERROR_SUCCESS;
}

inline bool KeyExists(const char* key) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | kProgramView, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

inline void DeleteRaw(const char* key, const char* name) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS | kProgramView, &h) != ERROR_SUCCESS) return;
  RegDeleteValueA(h, name);
  RegCloseKey(h);
}

// Removes HKEY_LOCAL_MACHINE\parent\name with everything below it.
inline void DeleteKeyTree(const char* parent, const char* name) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent, 0, KEY_ALL_ACCESS | kProgramView, &h) != ERROR_SUCCESS) return;
  RegDeleteTreeA(h, name);
  RegCloseKey(h);
}

// The bytes of a REG_DWORD and of a REG_SZ as stored.
inline std::string DwordBytes(uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); }
inline std::string SzBytes(const std::string& s) { return std::string(s.c_str(), s.size() + 1); }

}  // namespace kelunord::testing
