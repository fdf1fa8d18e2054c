// HKEY_LOCAL_MACHINE on Windows: the registry itself (advapi32).
#include "settings/registry.h"

#include <windows.h>

#include <vector>

#include "platform/case_insensitive.h"

namespace kelunord::settings {
namespace {

// Both builds use the registry view of 32-bit programs, as the driver library
// they serve is a 32-bit one: the x86-64 build then finds what the i686 build
// stored (HKLM\Software\WOW6432Node on 64-bit Windows; no effect elsewhere).
constexpr REGSAM kView = KEY_WOW64_32KEY;

HKEY RootHandle(RootKey) { return HKEY_LOCAL_MACHINE; }

std::string RootName(RootKey) { return "HKEY_LOCAL_MACHINE"; }

// A leading backslash makes a path absolute from the root; the API wants none.
std::string KeyPath(const std::string& key) {
  size_t b = key.find_first_not_of('\\');
  if (b == std::string::npos) return {};
  size_t e = key.find_last_not_of('\\');
  return key.substr(b, e - b + 1);
}

std::string ErrorText(LONG code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string s = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return (s.empty() ? "error" : s) + " (" + std::to_string(code) + ")";
}

class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  // Opens with full access, creating the key first when asked.
  LONG Open(RootKey root, const std::string& key, bool create, REGSAM access = KEY_ALL_ACCESS) {
    const std::string path = KeyPath(key);
    if (create)
      return RegCreateKeyExA(RootHandle(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access | kView,
                             nullptr, &h_, nullptr);
    return RegOpenKeyExA(RootHandle(root), path.c_str(), 0, access | kView, &h_);
  }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

std::string FullName(RootKey root, const std::string& key) { return RootName(root) + "\\" + KeyPath(key); }

bool IsRunKey(RootKey root, const std::string& key) {
  return root == RootKey::LocalMachine &&
         platform::EqualsIgnoringAsciiCase(KeyPath(key), "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

// The Run key holds command lines. A program path with blanks goes in quotes,
// or Windows would try "C:\Program.exe" and the like first.
std::string RunCommandLine(const std::string& path) {
  if (path.find_first_of(" \t") == std::string::npos || (!path.empty() && path.front() == '"')) return path;
  return "\"" + path + "\"";
}

class WindowsRegistry final : public Registry {
 public:
  std::optional<RegValue> Read(RootKey root, const std::string& key, const std::string& name,
                               bool createKey) override {
    Key k;
    LONG r = k.Open(root, key, createKey);
    // Full access is refused to a user without administrator rights; what an
    // administrator stored there is still readable.
    if (r == ERROR_ACCESS_DENIED) r = k.Open(root, key, false, KEY_READ);
    if (r != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(k.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> data(size + 1, 0);
    DWORD got = size;
    if (RegQueryValueExA(k.get(), name.c_str(), nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
      return std::nullopt;
    RegValue v;
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ:
        v.type = type == REG_SZ ? RegType::String : RegType::ExpandString;
        v.text = reinterpret_cast<const char*>(data.data());  // up to the first zero
        break;
      case REG_DWORD:
        if (got != sizeof(DWORD)) return std::nullopt;
        v.type = RegType::DWord;
        v.number = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                   static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
        break;
      default:
        v.type = RegType::Other;
        break;
    }
    return v;
  }

  void Write(RootKey root, const std::string& key, const std::string& name, const RegValue& value,
             bool createKey) override {
    if (value.type != RegType::String && value.type != RegType::DWord)
      throw RegistryError("only text and 32-bit integer values are written");
    Key k;
    if (LONG r = k.Open(root, key, createKey); r != ERROR_SUCCESS)
      throw RegistryError("cannot open the registry key " + FullName(root, key) + ": " + ErrorText(r));
    LONG r;
    if (value.type == RegType::String) {
      const std::string text = IsRunKey(root, key) ? RunCommandLine(value.text) : value.text;
      r = RegSetValueExA(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
    } else {
      DWORD n = value.number;
      r = RegSetValueExA(k.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
    }
    if (r != ERROR_SUCCESS)
      throw RegistryError("cannot write the value \"" + name + "\" of " + FullName(root, key) + ": " + ErrorText(r));
  }

  bool Delete(RootKey root, const std::string& key, const std::string& name) override {
    Key k;
    if (k.Open(root, key, false) != ERROR_SUCCESS) return false;
    return RegDeleteValueA(k.get(), name.c_str()) == ERROR_SUCCESS;
  }
};

}  // namespace

void CheckRegistryPlace() {}

std::string SettingsPlace() { return "HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer"; }

Registry& PlatformRegistry() {
  static WindowsRegistry registry;
  return registry;
}

}  // namespace kelunord::settings
