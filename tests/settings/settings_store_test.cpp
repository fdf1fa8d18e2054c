// The settings load and save over any registry: the readers' fallbacks, the
// order of a save and where a failing save stops.
#include <gtest/gtest.h>

#include <sstream>

#include "app/settings_cli.h"
#include "driver/driver_ini.h"
#include "fake_registry.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "recording_driver.h"
#include "settings_env.h"
#include "settings/UnitFunctionsUtils.h"
#include "settings/settings_check.h"
#include "settings/settings_store.h"

namespace kelunord::testing {
namespace {

using settings::RegType;
using settings::RegValue;
using settings::TStatus;

// The record goes through the same printing as --settings, with each line break turned into a
// blank. The last line ends in a break too, so every expected text must end in a blank.
std::string Show(const TStatus& s) {
  std::ostringstream out;
  app::PrintSettings(s, out);
  std::string text = out.str();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

constexpr const char* kDefaults = "COM=COM1 Path=C:\\ ExeMode=1 AutoStart=0 ArqLog=0 RunAtStartup=0 ";

// A row stores a single value, so its expected text also shows the other fields at their defaults.
// A value of the wrong type is not converted: the string 2 for ExeMode gives 1. A value of the
// right type is taken without a range check: 0xFFFFFFFF becomes -1, and AutoStart 5 counts as on.
// For the Run value, any text but an empty one turns the flag on.
TEST(SettingsLoad, ReadersFallBackToTheDefaults) {
  const std::string set = settings::kSettingsKey, run = settings::kRunKey;
  struct Case {
    const char* what;
    std::string key, name;
    RegValue value;
    const char* expected;
  } cases[] = {
      {"empty Path", set, "Path", RegValue::Text(""), kDefaults},
      {"empty COM", set, "COM", RegValue::Text(""), kDefaults},
      {"COM of another type", set, "COM", RegValue::DWord(3), kDefaults},
      {"expandable Path as stored", set, "Path", {RegType::ExpandString, "%SystemDrive%\\x", 0},
       "COM=COM1 Path=%SystemDrive%\\x ExeMode=1 AutoStart=0 ArqLog=0 RunAtStartup=0 "},
      {"ExeMode stored as a string", set, "ExeMode", RegValue::Text("2"), kDefaults},
      {"ExeMode of a binary type", set, "ExeMode", {RegType::Other, "", 2}, kDefaults},
      {"ExeMode negative", set, "ExeMode", RegValue::DWord(0xFFFFFFFF),
       "COM=COM1 Path=C:\\ ExeMode=-1 AutoStart=0 ArqLog=0 RunAtStartup=0 "},
      {"AutoStart 5", set, "AutoStart", RegValue::DWord(5),
       "COM=COM1 Path=C:\\ ExeMode=1 AutoStart=1 ArqLog=0 RunAtStartup=0 "},
      {"AutoStart as a string", set, "AutoStart", RegValue::Text("1"), kDefaults},
      {"ArqLog 0", set, "ArqLog", RegValue::DWord(0), kDefaults},
      {"ArqLog 1", set, "ArqLog", RegValue::DWord(1),
       "COM=COM1 Path=C:\\ ExeMode=1 AutoStart=0 ArqLog=1 RunAtStartup=0 "},
      {"empty Run value", run, "Vuv Avirer", RegValue::Text(""), kDefaults},
      {"Run value", run, "Vuv Avirer", RegValue::Text("/opt/k/kelunord-monitor"),
       "COM=COM1 Path=C:\\ ExeMode=1 AutoStart=0 ArqLog=0 RunAtStartup=1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRegistry registry;
    // Written straight into the map, not through Write, so the setup leaves no entry in calls.
    registry.values[{c.key, c.name}] = c.value;
    // LoadSettings has no registry parameter, so the fake must be put in place before the call.
    // Being declared after registry, this object is destroyed first and does not outlive what it
    // refers to.
    settings::ScopedRegistry use(registry);
    TStatus status;
    status.ExeMode = 7;  // the load sets every field
    // Starting from the opposite value shows that the load really sets the flag: the ArqLog 1 row
    // starts with false, the others with true.
    bool logEnabled = std::string(c.expected).find("ArqLog=1") == std::string::npos;  // the opposite
    settings::LoadSettings(status, logEnabled);
    EXPECT_EQ(Show(status), c.expected);
    EXPECT_EQ(logEnabled, status.ArqLog);
  }
}

// The load the monitor serves on: a value missing, empty or of another type
// still takes its default; COM and ExeMode out of range are refused, every
// one of them named, the record holding them as stored.
TEST(ServingLoad, RefusesValuesOutOfRangeAndNamesEach) {
  const std::string set = settings::kSettingsKey;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, RegValue>> stored;
    std::vector<std::string> refused;  // empty: loaded
  } cases[] = {
      {"nothing stored", {}, {}},
      {"empty COM, ExeMode as a string", {{"COM", RegValue::Text("")}, {"ExeMode", RegValue::Text("9")}}, {}},
      {"a port in lower case", {{"COM", RegValue::Text("com3")}}, {}},
      {"a port with a blank", {{"COM", RegValue::Text("COM 1")}}, {"COM"}},
      {"a port the driver does not reach", {{"COM", RegValue::Text("COM10")}}, {"COM"}},
      {"ExeMode 9", {{"ExeMode", RegValue::DWord(9)}}, {"ExeMode"}},
      {"ExeMode 0", {{"ExeMode", RegValue::DWord(0)}}, {"ExeMode"}},
      {"both", {{"ExeMode", RegValue::DWord(0xFFFFFFFF)}, {"COM", RegValue::Text("LPT1")}}, {"COM", "ExeMode"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRegistry registry;
    for (const auto& [name, value] : c.stored) registry.values[{set, name}] = value;
    settings::ScopedRegistry use(registry);
    TStatus status, lenient;
    bool logEnabled = false, lenientLog = false;
    // The lenient load does not refuse values out of range, so its record serves as the reference
    // for what is stored.
    settings::LoadSettings(lenient, lenientLog);
    try {
      settings::LoadServingSettings(status, logEnabled);
      // Reached only when nothing was thrown, so a row that should have been refused fails here.
      EXPECT_TRUE(c.refused.empty());
    } catch (const settings::SettingsRefused& e) {
      EXPECT_EQ(e.cause, settings::SettingsRefused::Cause::OutOfRange);
      // The names are compared in order: the row with both values stores ExeMode first, yet COM
      // must be named first.
      EXPECT_EQ(e.values, c.refused);
      for (const std::string& name : c.refused) EXPECT_NE(std::string(e.what()).find(name + "="), std::string::npos);
    }
    // Placed after the try block so that it covers both outcomes: the record must be filled before
    // the exception leaves the load, since the caller's status is compared even then.
    EXPECT_EQ(Show(status), Show(lenient));
  }
}

// Every save writes the five values and then the Run value, in this order,
// and stops at a value that cannot be written.
TEST(SettingsSave, WritesInOrderAndStopsAtTheFailingValue) {
  // Every field differs from its default, so a save that wrote defaults instead of the record
  // would show in the calls.
  TStatus status;
  status.COM = "COM4";
  status.Path = "D:\\PDV";
  status.AutoStart = true;
  status.ExeMode = 2;
  status.ArqLog = true;
  status.RunAtStartup = true;
  // The Run value holds the path of the running program, which here is the test itself, so it can
  // only be known at run time.
  const std::string exe = platform::ExecutablePath();
  const std::vector<std::string> all = {"COM=COM4", "Path=D:\\PDV", "AutoStart=1", "ExeMode=2", "ArqLog=1",
                                        "Vuv Avirer=" + exe};
  // Pass -1 has no failure; each later pass fails one call, and failAt is the index of that call
  // both in all and in registry.calls.
  for (int failAt = -1; failAt < static_cast<int>(all.size()); ++failAt) {
    SCOPED_TRACE("failing call " + std::to_string(failAt));
    FakeRegistry registry;
    registry.failCall = failAt;
    settings::ScopedRegistry use(registry);
    bool logEnabled = false;
    if (failAt < 0) EXPECT_NO_THROW(settings::SaveSettings(status, logEnabled));
    else EXPECT_THROW(settings::SaveSettings(status, logEnabled), settings::RegistryError);
    // The fake records a call before it fails it, so the failing one is counted: with failAt 2 the
    // calls are COM, Path and AutoStart, three in all.
    size_t reached = failAt < 0 ? all.size() : static_cast<size_t>(failAt) + 1;
    EXPECT_EQ(registry.calls, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(reached)));
    // The log flag follows ArqLog only once the five values are written.
    EXPECT_EQ(logEnabled, failAt < 0 || failAt >= 5);
  }
}

// The default record has RunAtStartup off, so the sixth call is a delete instead of a write. A
// refused delete is reported by a false return, and the save must go on without throwing.
TEST(SettingsSave, RunFlagOffDeletesTheValueAndNeverFails) {
  TStatus status;
  for (bool deleteFails : {false, true}) {
    SCOPED_TRACE(deleteFails ? "delete refused" : "delete works");
    FakeRegistry registry;
    registry.values[{settings::kRunKey, "Vuv Avirer"}] = RegValue::Text("");
    // The five settings are written first, as calls 0 to 4, which makes the delete call 5.
    registry.failCall = deleteFails ? 5 : -1;
    settings::ScopedRegistry use(registry);
    bool logEnabled = true;
    EXPECT_NO_THROW(settings::SaveSettings(status, logEnabled));
    // Stops the test on a wrong count, because back() on an empty vector is undefined.
    ASSERT_EQ(registry.calls.size(), 6u);
    EXPECT_EQ(registry.calls.back(), "-Vuv Avirer");
    EXPECT_EQ(registry.values.count({settings::kRunKey, "Vuv Avirer"}), deleteFails ? 1u : 0u);
    EXPECT_FALSE(logEnabled);
  }
}

// A confirmed change: the save, then the driver INI keys, then the reload;
// a failing save leaves the INI file and the driver alone.
TEST(ApplyConfirmedSettings, SavesThenWritesTheDriverIniAndReloads) {
  TStatus status;
  status.Path = "C:\\CAIXA";
  status.COM = "COM2";
  for (bool saveFails : {false, true}) {
    SCOPED_TRACE(saveFails ? "save fails" : "save works");
    // A new prefix for each pass: the pass that works runs first and writes the driver INI, so
    // with a shared prefix the failing pass would find that file.
    SettingsEnv env;
    FakeRegistry registry;
    // Call 1 is the Path write, so the save breaks off when COM has already been stored, not
    // before anything was done.
    registry.failCall = saveFails ? 1 : -1;
    settings::ScopedRegistry use(registry);
    RecordingDriver driver;
    bool logEnabled = false;
    if (saveFails) {
      EXPECT_THROW(settings::ApplyConfirmedSettings(status, logEnabled, driver.Api()), settings::RegistryError);
      // The file system library needs a host path, so the driver's path is converted here, while
      // ReadProfileString below is given it unconverted.
      EXPECT_FALSE(std::filesystem::exists(platform::ToHostPath(driver::DriverIniPath())));
      EXPECT_TRUE(driver.AllCalls().empty());
    } else {
      settings::ApplyConfirmedSettings(status, logEnabled, driver.Api());
      EXPECT_EQ(registry.calls.size(), 6u);
      EXPECT_EQ(platform::ReadProfileString(driver::DriverIniPath(), "sistema", "Path"), "C:\\CAIXA");
      EXPECT_EQ(platform::ReadProfileString(driver::DriverIniPath(), "sistema", "Porta"), "COM2");
      // The whole list is compared, so a second reload or any other recorded driver call would
      // fail the test.
      EXPECT_EQ(driver.AllCalls(), std::vector<std::string>{"Kelunord_FI_ReloadINIFile()"});
    }
  }
}

}  // namespace
}  // namespace kelunord::testing
