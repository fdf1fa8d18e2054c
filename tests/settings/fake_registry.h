#pragma once
// A registry in memory that records every call, and fails the call whose
// number a test chooses.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/registry.h"

namespace kelunord::testing {

class FakeRegistry : public settings::Registry {
 public:
  std::map<std::pair<std::string, std::string>, settings::RegValue> values;  // (key, name)
  std::vector<std::string> calls;  // writes and deletes: "COM=COM1", "-Vuv Avirer"
  int failCall = -1;               // index into calls of the write or delete that fails

  std::optional<settings::RegValue> Read(settings::RootKey, const std::string& key, const std::string& name,
                                         bool) override {
    auto it = values.find({key, name});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void Write(settings::RootKey, const std::string& key, const std::string& name, const settings::RegValue& v,
             bool) override {
    calls.push_back(name + "=" + (v.type == settings::RegType::DWord ? std::to_string(v.number) : v.text));
    if (static_cast<int>(calls.size()) - 1 == failCall) throw settings::RegistryError("refused: " + name);
    values[{key, name}] = v;
  }
  bool Delete(settings::RootKey, const std::string& key, const std::string& name) override {
    calls.push_back("-" + name);
    if (static_cast<int>(calls.size()) - 1 == failCall) return false;
    return values.erase({key, name}) > 0;
  }
};

}  // namespace kelunord::testing
