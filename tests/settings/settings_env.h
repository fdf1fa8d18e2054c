#pragma once
// A temporary prefix and XDG configuration directory for the settings store,
// so that no test touches the machine's own settings or autostart entries.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace kelunord::testing {

class SettingsEnv {
 public:
  SettingsEnv() : prefix_(Set("KELUNORD_PREFIX", dir_.path() / "prefix")), config_(Set("XDG_CONFIG_HOME", dir_.path() / "config")) {}
  ~SettingsEnv() {
    Restore("KELUNORD_PREFIX", prefix_);
    Restore("XDG_CONFIG_HOME", config_);
  }
  std::filesystem::path prefix() const { return dir_.path() / "prefix"; }
  std::filesystem::path systemReg() const { return prefix() / "system.reg"; }
  std::filesystem::path autostart() const { return dir_.path() / "config" / "autostart"; }

 private:
  static std::optional<std::string> Set(const char* name, const std::filesystem::path& value) {
    std::filesystem::create_directories(value);
    const char* old = std::getenv(name);
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv(name, value.c_str(), 1);
    return saved;
  }
  static void Restore(const char* name, const std::optional<std::string>& old) {
    if (old) setenv(name, old->c_str(), 1);
    else unsetenv(name);
  }
  TempDir dir_;
  std::optional<std::string> prefix_, config_;
};

}  // namespace kelunord::testing
