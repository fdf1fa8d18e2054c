#pragma once
// The registry as the settings store sees it: typed values in keys under a
// root key. Each platform provides PlatformRegistry() in its own file, picked
// by CMake: posix/ keeps HKEY_LOCAL_MACHINE in the prefix's system.reg and
// maps the Run key to XDG autostart entries; win/ uses the Windows registry.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace kelunord::settings {

enum class RootKey { LocalMachine };

enum class RegType { String, ExpandString, DWord, Other };

struct RegValue {
  RegType type = RegType::String;
  std::string text;     // String and ExpandString, as stored (not expanded)
  uint32_t number = 0;  // DWord

  static RegValue Text(std::string t) { return {RegType::String, std::move(t), 0}; }
  static RegValue DWord(uint32_t n) { return {RegType::DWord, {}, n}; }
};

// A value or key that cannot be written; the message names what and where.
struct RegistryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Key paths are relative to the root; a leading or trailing backslash is
// accepted and ignored. Keys and value names match without regard to case.
class Registry {
 public:
  virtual ~Registry() = default;

  // The value; nullopt when the key or the value is missing or cannot be read.
  // With createKey a missing key is created first; whether that worked is not
  // examined. Never throws.
  virtual std::optional<RegValue> Read(RootKey root, const std::string& key, const std::string& name,
                                       bool createKey) = 0;

  // Stores a String or DWord value. Without createKey a missing key is an
  // error. Throws RegistryError.
  virtual void Write(RootKey root, const std::string& key, const std::string& name, const RegValue& value,
                     bool createKey) = 0;

  // Deletes the value without creating the key; false when the key does not
  // open or the value is not there or cannot be deleted. Never throws.
  virtual bool Delete(RootKey root, const std::string& key, const std::string& name) = 0;
};

// The platform's registry (posix/registry.cpp or win/registry.cpp).
Registry& PlatformRegistry();

// Throws platform::ForeignPlace (platform/own_place.h) when the platform's
// registry file is not the monitor's own: on Linux the prefix's system.reg,
// which another user owns or could have replaced. Reads refuse such a file
// as well, quietly, as a value that cannot be read; this says why. Nothing to
// check on Windows, whose HKEY_LOCAL_MACHINE only administrators may change.
void CheckRegistryPlace();

// The registry the helpers of UnitFunctionsUtils use: the platform's, unless
// a ScopedRegistry puts another one in place (tests).
Registry& CurrentRegistry();

class ScopedRegistry {
 public:
  explicit ScopedRegistry(Registry& registry);
  ~ScopedRegistry();
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

 private:
  Registry* previous_;
};

}  // namespace kelunord::settings
