/*
 * Wraps the current registry in typed reads and writes of single values. Writers let registry
 * errors reach the caller, while readers check the stored type and fall back to the caller's
 * default, so a load can go on past a bad value. Booleans and integers share the DWORD type.
 */
#include "settings/UnitFunctionsUtils.h"

#include "platform/paths.h"

namespace kelunord::settings {

void WriteRegBool(RootKey root, const std::string& key, const std::string& name, bool value) {
  CurrentRegistry().Write(root, key, name, RegValue::DWord(value ? 1 : 0), true);
}

void WriteRegString(RootKey root, const std::string& key, const std::string& name, const std::string& value) {
  CurrentRegistry().Write(root, key, name, RegValue::Text(value), true);
}

void WriteRegInteger(RootKey root, const std::string& key, const std::string& name, int32_t value) {
  // The casts keep the bits both ways: -1 is stored as 4294967295 and ReadRegInteger gives -1
  // again.
  CurrentRegistry().Write(root, key, name, RegValue::DWord(static_cast<uint32_t>(value)), true);
}

std::string ReadRegString(RootKey root, const std::string& key, const std::string& name, const std::string& def) {
  std::optional<RegValue> v = CurrentRegistry().Read(root, key, name, true);
  // An empty text cannot be told from a missing value, so a setting whose default is not empty
  // cannot be stored as blank.
  if (!v || (v->type != RegType::String && v->type != RegType::ExpandString) || v->text.empty()) return def;
  return v->text;
}

int32_t ReadRegInteger(RootKey root, const std::string& key, const std::string& name, int32_t def) {
  std::optional<RegValue> v = CurrentRegistry().Read(root, key, name, true);
  if (!v || v->type != RegType::DWord) return def;
  return static_cast<int32_t>(v->number);
}

bool ReadRegBool(RootKey root, const std::string& key, const std::string& name, bool def) {
  std::optional<RegValue> v = CurrentRegistry().Read(root, key, name, true);
  if (!v || v->type != RegType::DWord) return def;
  return v->number != 0;
}

void SetRunAtStartup(const std::string& name, const std::string& data, bool flag) {
  // The two directions differ on failure: a failed write throws, a failed delete goes unnoticed by
  // the caller.
  if (flag) CurrentRegistry().Write(RootKey::LocalMachine, kRunKey, name, RegValue::Text(data), false);
  else CurrentRegistry().Delete(RootKey::LocalMachine, kRunKey, name);  // outcome ignored
}

std::string GetSystemFolder() { return platform::SystemDirectory(); }

}  // namespace kelunord::settings
