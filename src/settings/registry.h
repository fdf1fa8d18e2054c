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

// The store holds what cannot be read for sure (a line of system.reg that is
// no registry export's): nothing is read from it, nothing written over it.
// what() says so in Portuguese, naming the place and the line.
struct RegistryUnreadable : RegistryError {
  RegistryUnreadable(const std::string& place, int line, const std::string& reason);
  std::string place;   // the file
  int line;            // 1 for the first
  std::string reason;  // what is wrong there (Portuguese)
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

  // Reads give nullopt for a store that cannot be read at all, as for a
  // missing value; this tells the two apart. Throws RegistryUnreadable for a
  // store whose text cannot be read for sure, RegistryError for one that
  // cannot be opened or is refused; a store that is not there yet is fine.
  virtual void CheckReadable(RootKey) {}
};

// Where the settings key is kept, for messages: system.reg's path on Linux,
// the key's full name on Windows.
std::string SettingsPlace();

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
