// The registry helpers over the Windows registry: value types as stored,
// type checks on read, key creation, and the real Run key.
#include <gtest/gtest.h>
#include <windows.h>

#include "raw_registry.h"
#include "settings/UnitFunctionsUtils.h"
#include "settings/registry.h"

namespace kelunord::settings {
namespace {

using namespace kelunord::testing;

constexpr RootKey kMachine = RootKey::LocalMachine;
// Has no backslash at either end, the form the raw helpers are given. The tests wrap it in
// backslashes where they want the program's own form.
constexpr const char* kTestKey = "Software\\Kelunord\\RegistryTest";
constexpr const char* kRunPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Each test starts and ends without the test key. Cleaning up front matters too: a key left by an
// aborted run would break the test that expects reading to create it. The Run value lies outside
// this key, so its test removes it itself.
class WinRegistry : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  // Only the RegistryTest subkey goes; the program's other keys under Software\Kelunord stay.
  static void Clean() { DeleteKeyTree("Software\\Kelunord", "RegistryTest"); }
};

TEST_F(WinRegistry, WritersStoreTextAsStringAndNumbersAndBooleansAsDword) {
  const std::string key = std::string("\\") + kTestKey + "\\";  // as the program writes its key paths
  WriteRegString(kMachine, key, "COM", "COM2");
  WriteRegString(kMachine, key, "Path", "C:\\Pdv\\Caixa 1");
  WriteRegInteger(kMachine, key, "ExeMode", -2);
  WriteRegBool(kMachine, key, "AutoStart", true);
  WriteRegBool(kMachine, key, "ArqLog", false);
  // What each writer must leave behind, as type and exact bytes. The number -2 is kept as its
  // two's complement 0xFFFFFFFE, so the bytes are FE FF FF FF, and text includes its closing zero.
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"COM", REG_SZ, SzBytes("COM2")},
      {"Path", REG_SZ, SzBytes("C:\\Pdv\\Caixa 1")},
      {"ExeMode", REG_DWORD, DwordBytes(0xFFFFFFFEu)},
      {"AutoStart", REG_DWORD, DwordBytes(1)},
      {"ArqLog", REG_DWORD, DwordBytes(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read under the bare key although written under the one with outer backslashes, so a hit also
    // shows that both spellings name the same key.
    auto raw = ReadRaw(kTestKey, c.name);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, c.type);
    EXPECT_EQ(raw->bytes, c.bytes);
  }
  EXPECT_EQ(ReadRegInteger(kMachine, key, "ExeMode", 1), -2);
  EXPECT_EQ(ReadRegString(kMachine, key, "Path", "C:\\"), "C:\\Pdv\\Caixa 1");
}

TEST_F(WinRegistry, ReadersTakeOnlyTheirOwnTypeElseTheDefault) {
  // Each row is one stored value and what all three readers make of it. A DWORD counts only with
  // its full four bytes, an empty string gives the default, and "5" stored as text is no number.
  const struct {
    const char* what;
    DWORD type;
    std::string bytes;
    std::string text;  // ReadRegString with default "def"
    int32_t number;    // ReadRegInteger with default 7
    bool flag;         // ReadRegBool with default false
  } cases[] = {
      {"string", REG_SZ, SzBytes("COM3"), "COM3", 7, false},
      {"empty string", REG_SZ, SzBytes(""), "def", 7, false},
      {"number as string", REG_SZ, SzBytes("5"), "5", 7, false},
      {"expandable string", REG_EXPAND_SZ, SzBytes("%SystemRoot%\\x"), "%SystemRoot%\\x", 7, false},
      {"string without its zero", REG_SZ, "COM4", "COM4", 7, false},
      {"dword 5", REG_DWORD, DwordBytes(5), "def", 5, true},
      {"dword 0", REG_DWORD, DwordBytes(0), "def", 0, false},
      {"dword -1", REG_DWORD, DwordBytes(0xFFFFFFFFu), "def", -1, true},
      {"dword of two bytes", REG_DWORD, std::string("\x05\x00", 2), "def", 7, false},
      {"binary", REG_BINARY, DwordBytes(5), "def", 7, false},
      {"qword", REG_QWORD, DwordBytes(5) + DwordBytes(0), "def", 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows reuse the value "V", so each write replaces both the type and the bytes of the row
    // before.
    ASSERT_TRUE(WriteRaw(kTestKey, "V", c.type, c.bytes));
    EXPECT_EQ(ReadRegString(kMachine, kTestKey, "V", "def"), c.text);
    EXPECT_EQ(ReadRegInteger(kMachine, kTestKey, "V", 7), c.number);
    EXPECT_EQ(ReadRegBool(kMachine, kTestKey, "V", false), c.flag);
  }
  EXPECT_EQ(ReadRegString(kMachine, kTestKey, "missing", "def"), "def");
  // The default here is true, since a false result could not be told from a reader that ignores
  // its default.
  EXPECT_EQ(ReadRegBool(kMachine, kTestKey, "missing", true), true);
}

TEST_F(WinRegistry, ReadingCreatesTheKeyAndWritingWithoutCreationNeedsIt) {
  // Holds because SetUp removed the key; without it the check after the read would prove nothing.
  ASSERT_FALSE(KeyExists(kTestKey));
  EXPECT_EQ(ReadRegInteger(kMachine, std::string("\\") + kTestKey + "\\", "ExeMode", 1), 1);
  EXPECT_TRUE(KeyExists(kTestKey));
  const std::string missing = std::string(kTestKey) + "\\Missing";
  // The last argument, false, forbids creating the key: the write throws, and the next check shows
  // that no key was left behind.
  EXPECT_THROW(CurrentRegistry().Write(kMachine, missing, "x", RegValue::Text("1"), false), RegistryError);
  EXPECT_FALSE(KeyExists(missing.c_str()));
  // Delete reports false in both cases, first for a missing key, then for a missing value in a key
  // that exists.
  EXPECT_FALSE(CurrentRegistry().Delete(kMachine, missing, "x"));
  EXPECT_FALSE(CurrentRegistry().Delete(kMachine, kTestKey, "x"));
}

TEST_F(WinRegistry, RunAtStartupWritesAndRemovesTheRunKeyValue) {
  const std::string name = "Kelunord Registry Test";
  // A path with a space must be stored in quotes, because Windows takes the entry as a command
  // line and would otherwise have to guess where the program name ends.
  const struct {
    std::string data, stored;
  } cases[] = {
      {"C:\\Kelunord\\kelunord-monitor.exe", "C:\\Kelunord\\kelunord-monitor.exe"},
      {"C:\\Program Files\\Kelunord\\kelunord-monitor.exe", "\"C:\\Program Files\\Kelunord\\kelunord-monitor.exe\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    SetRunAtStartup(name, c.data, true);
    SetRunAtStartup(name, c.data, true);  // again: still one value
    auto raw = ReadRaw(kRunPath, name.c_str());
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(raw->bytes, SzBytes(c.stored));
    // The program's own reader must return the quotes as well, not the path as it was passed in.
    EXPECT_EQ(ReadRegString(kMachine, kRunKey, name, ""), c.stored);
    SetRunAtStartup(name, c.data, false);
    EXPECT_FALSE(ReadRaw(kRunPath, name.c_str()));
    SetRunAtStartup(name, c.data, false);  // nothing to remove: no error
  }
}

}  // namespace
}  // namespace kelunord::settings
