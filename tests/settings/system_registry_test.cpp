// HKEY_LOCAL_MACHINE in the prefix's system.reg and the Run key as XDG
// autostart entries, through the registry helpers and the settings store.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "app/settings_cli.h"
#include "platform/paths.h"
#include "settings/UnitFunctionsUtils.h"
#include "settings/settings_check.h"
#include "settings/settings_store.h"
#include "settings_env.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using settings::RootKey;
using settings::TStatus;

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
// The text Loaded() gives for defaults: each setting ends in a newline, turned into a blank, so
// the blank at the end is part of the comparison.
constexpr const char* kDefaults = "COM=COM1 Path=C:\\ ExeMode=1 AutoStart=0 ArqLog=0 RunAtStartup=0 ";

// Loads into a new TStatus and prints it as one line, so a test compares all settings at once. It
// is not a pure read: on a prefix without system.reg the load creates the file with the empty
// settings key.
std::string Loaded() {
  TStatus status;
  bool logEnabled = false;
  settings::LoadSettings(status, logEnabled);
  std::ostringstream out;
  app::PrintSettings(status, out);
  std::string text = out.str();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// Each value falls back by itself: a COM held as a number, an empty Path and an ExeMode held as
// the text "2" give the defaults and are not converted. Key and value names match in any case,
// Path is also taken from the hex(2) form, and an AutoStart of 5 loads as on and prints as 1.
TEST(SystemReg, LoadReadsTypedValuesAndFallsBack) {
  struct Case {
    const char* what;
    std::string file;  // empty: no system.reg at all
    const char* expected;
  } cases[] = {
      {"first start", "", kDefaults},
      {"every value, key spelled in other case",
       std::string(kHeader) +
           "[hkey_local_machine\\SOFTWARE\\kelunord\\vuvavirer]\r\n"
           "\"com\"=\"COM3\"\r\n"
           "\"Path\"=hex(2):43,00,3a,00,5c,00,50,00,44,00,56,00,00,00\r\n"
           "\"ExeMode\"=dword:00000002\r\n"
           "\"AutoStart\"=dword:00000005\r\n"
           "\"ArqLog\"=dword:00000001\r\n",
       "COM=COM3 Path=C:\\PDV ExeMode=2 AutoStart=1 ArqLog=1 RunAtStartup=0 "},
      {"values of the wrong type",
       std::string(kHeader) +
           "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n"
           "\"COM\"=dword:00000003\r\n\"Path\"=\"\"\r\n\"ExeMode\"=\"2\"\r\n\"AutoStart\"=\"1\"\r\n",
       kDefaults},
      {"the settings under another root",
       std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Kelunord\\VuvAvirer]\r\n\"COM\"=\"COM3\"\r\n", kDefaults},
      {"a file that cannot be parsed",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n\"COM\"=\"COM3\"\r\n", kDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new environment for each row, since a load may itself write system.reg.
    SettingsEnv env;
    if (!c.file.empty()) WriteFile(env.systemReg(), c.file);
    EXPECT_EQ(Loaded(), c.expected);
  }
}

// A system.reg that is not there, or holds no values, is a new machine's;
// one that cannot be read is refused naming its line, never read as the
// defaults, and left as it was.
TEST(SystemReg, ServingLoadRefusesAFileItCannotReadAndNamesTheLine) {
  struct Case {
    const char* what;
    std::string file;  // empty: no system.reg at all
    int line;          // 0: loaded
  } cases[] = {
      {"first start", "", 0},
      {"the key without values", std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n", 0},
      {"an older export", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n", 1},
      {"an unclosed text",
       std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n\"ArqLog\"=dword:00000001\r\n"
                              "\"Path\"=\"C:\\\\PDV\r\n",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsEnv env;
    if (!c.file.empty()) WriteFile(env.systemReg(), c.file);
    TStatus status;
    // Both arguments start away from the defaults (ExeMode 2, log on), so the checks after the try
    // show that the load resets them, also when it throws. Started at the defaults, a load that
    // left them untouched would pass.
    status.ExeMode = 2;
    bool logEnabled = true;
    try {
      settings::LoadServingSettings(status, logEnabled);
      // Reached only when nothing was thrown, so a row that expects a refusal fails here.
      EXPECT_EQ(c.line, 0);
    } catch (const settings::SettingsRefused& e) {
      EXPECT_EQ(e.cause, settings::SettingsRefused::Cause::Unreadable);
      const std::string said = e.what();
      EXPECT_NE(said.find(env.systemReg().string() + ", linha " + std::to_string(c.line) + ":"), std::string::npos)
          << said;
      EXPECT_EQ(ReadFile(env.systemReg()), c.file);
    }
    std::ostringstream shown;
    app::PrintSettings(status, shown);
    // Holds for loaded and refused rows alike. The unclosed text has a good ArqLog=1 on the line
    // before the fault, and not even that may come through: a refused file gives no partial
    // settings.
    EXPECT_EQ(shown.str(), "COM=COM1\nPath=C:\\\nExeMode=1\nAutoStart=0\nArqLog=0\nRunAtStartup=0\n");
    EXPECT_FALSE(logEnabled);
  }
}

TEST(SystemReg, FirstLoadCreatesTheEmptySettingsKey) {
  SettingsEnv env;
  Loaded();
  EXPECT_EQ(ReadFile(env.systemReg()),
            std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n\r\n");
}

TEST(SystemReg, SaveWritesEverySettingAndKeepsTheRestOfTheFile) {
  SettingsEnv env;
  // Another program's key with a Path of its own and a comment line: both must survive byte for
  // byte, and that Path must not be taken for the monitor's.
  const std::string other = std::string(kHeader) + "; written by hand\r\n[HKEY_LOCAL_MACHINE\\Software\\Outro]\r\n\"Path\"=\"D:\\\\x\"\r\n\r\n";
  WriteFile(env.systemReg(), other);
  TStatus status;
  status.COM = "COM5";
  status.Path = "C:\\CAIXA 1";
  status.ExeMode = 2;
  status.AutoStart = true;
  status.ArqLog = true;
  status.RunAtStartup = true;
  bool logEnabled = false;
  settings::SaveSettings(status, logEnabled);
  EXPECT_TRUE(logEnabled);
  EXPECT_EQ(Loaded(), "COM=COM5 Path=C:\\CAIXA 1 ExeMode=2 AutoStart=1 ArqLog=1 RunAtStartup=1 ");
  // The new key goes after the old content, with backslashes doubled in texts. RunAtStartup is not
  // among its values: it is kept under the Run key, as an autostart entry.
  EXPECT_EQ(ReadFile(env.systemReg()), other +
                                           "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n"
                                           "\"COM\"=\"COM5\"\r\n"
                                           "\"Path\"=\"C:\\\\CAIXA 1\"\r\n"
                                           "\"AutoStart\"=dword:00000001\r\n"
                                           "\"ExeMode\"=dword:00000002\r\n"
                                           "\"ArqLog\"=dword:00000001\r\n"
                                           "\r\n");
  EXPECT_EQ(settings::ReadRegString(RootKey::LocalMachine, settings::kRunKey, "Vuv Avirer", ""),
            platform::ExecutablePath());

  status.RunAtStartup = false;
  settings::SaveSettings(status, logEnabled);
  EXPECT_FALSE(fs::exists(env.autostart() / "Vuv Avirer.desktop"));
}

TEST(SystemReg, SaveNeverOverwritesAFileItCannotParse) {
  SettingsEnv env;
  const std::string unreadable = std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n\"COM\"=\"COM3\r\n";
  WriteFile(env.systemReg(), unreadable);
  // An ordinary load hides the fault behind the defaults. Saving what it gave would replace the
  // COM3 still in the file, which is why the save has to throw.
  EXPECT_EQ(Loaded(), kDefaults);
  TStatus status;
  bool logEnabled = false;
  try {
    settings::SaveSettings(status, logEnabled);
    ADD_FAILURE() << "saved";
  } catch (const settings::RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find(env.systemReg().string()), std::string::npos) << e.what();
  }
  // Covers the load as well as the save: neither may touch the file.
  EXPECT_EQ(ReadFile(env.systemReg()), unreadable);
}

// Writers in parallel, each reading and rewriting the whole file: none may
// lose a value that another wrote.
TEST(SystemReg, ConcurrentWritersLoseNothing) {
  SettingsEnv env;
  constexpr int kThreads = 4, kValues = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Each thread has its own range of names, so no two write the same value and only the shared
      // file is contended. Thread 2 at i=3 writes V53 with 3, and the check below finds 53 % 25 =
      // 3.
      for (int i = 0; i < kValues; ++i)
        settings::WriteRegInteger(RootKey::LocalMachine, settings::kSettingsKey, "V" + std::to_string(t * kValues + i), i);
    });
  for (auto& th : threads) th.join();
  // The fallback -1 is never written, so a lost value cannot pass for a stored one.
  for (int n = 0; n < kThreads * kValues; ++n)
    ASSERT_EQ(settings::ReadRegInteger(RootKey::LocalMachine, settings::kSettingsKey, "V" + std::to_string(n), -1),
              n % kValues)
        << "V" << n;
}

// Exec is escaped in two layers, first for the quoted argument, then for the string value of a
// desktop file. So $ becomes \$ and then \\$, one backslash ends as four, and % is doubled. A
// percent sign alone does not call for quotes, a blank does.
TEST(RunKey, IsTheAutostartEntryWithTheProgramInExec) {
  struct Case {
    const char* path;
    const char* exec;  // as the file holds it
  } cases[] = {
      {"/opt/kelunord/bin/kelunord-monitor", "/opt/kelunord/bin/kelunord-monitor"},
      {"/home/ana/Meus Programas/kelunord-monitor", "\"/home/ana/Meus Programas/kelunord-monitor\""},
      {"/opt/a$b/100%/c\\d", "\"/opt/a\\\\$b/100%%/c\\\\\\\\d\""},
      {"/opt/\"q\"/m", "\"/opt/\\\\\"q\\\\\"/m\""},
      {"/opt/pct%/m", "/opt/pct%%/m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SettingsEnv env;
    settings::SetRunAtStartup("Vuv Avirer", c.path, true);
    const std::string entry = ReadFile(env.autostart() / "Vuv Avirer.desktop");
    // The prefix of these tests is not the default one: the entry names it.
    EXPECT_NE(entry.find("\nExec=env KELUNORD_PREFIX=" + env.prefix().string() + " " + c.exec + "\n"),
              std::string::npos)
        << entry;
    // Reading undoes both layers and drops the env part, giving back the bare path.
    EXPECT_EQ(settings::ReadRegString(RootKey::LocalMachine, settings::kRunKey, "Vuv Avirer", ""), c.path);
    EXPECT_EQ(Loaded(), "COM=COM1 Path=C:\\ ExeMode=1 AutoStart=0 ArqLog=0 RunAtStartup=1 ");
    settings::SetRunAtStartup("Vuv Avirer", c.path, false);
    EXPECT_FALSE(fs::exists(env.autostart() / "Vuv Avirer.desktop"));
  }
}

// Entries a person or a desktop wrote: on exactly when the file has a non-empty Exec.
TEST(RunKey, ReadsEntriesWrittenElsewhere) {
  struct Case {
    const char* file;
    const char* content;
    bool on;
  } cases[] = {
      {"vuv avirer.desktop", "[Desktop Entry]\nType=Application\nExec = /usr/bin/kelunord-monitor --headless\n", true},
      {"Vuv Avirer.desktop", "[Desktop Entry]\nExec=\n", false},
      {"Vuv Avirer.desktop", "[Desktop Entry]\nName=Vuv Avirer\n[Desktop Action X]\nExec=/bin/true\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    SettingsEnv env;
    fs::create_directories(env.autostart());
    WriteFile(env.autostart() / c.file, c.content);
    EXPECT_EQ(Loaded(), std::string("COM=COM1 Path=C:\\ ExeMode=1 AutoStart=0 ArqLog=0 RunAtStartup=") +
                            (c.on ? "1 " : "0 "));
    // Written again, the entry of that name is replaced, whatever its case.
    settings::SetRunAtStartup("Vuv Avirer", "/opt/k", true);
    // A second file beside "vuv avirer.desktop" would leave two entries for one name.
    EXPECT_EQ(std::distance(fs::directory_iterator(env.autostart()), fs::directory_iterator()), 1);
    EXPECT_EQ(settings::ReadRegString(RootKey::LocalMachine, settings::kRunKey, "VUV AVIRER", ""), "/opt/k");
  }
}

// A name that leads out of the autostart directory is refused with RegistryError when turned on,
// but ignored when turned off.
TEST(RunKey, TurningOffNeverFailsAndNamesStayInTheDirectory) {
  SettingsEnv env;
  EXPECT_NO_THROW(settings::SetRunAtStartup("Vuv Avirer", "", false));  // no directory, no entry
  EXPECT_NO_THROW(settings::SetRunAtStartup("../escape", "/opt/k", false));
  EXPECT_THROW(settings::SetRunAtStartup("../escape", "/opt/k", true), settings::RegistryError);
  // Where "../escape" would land if the name were simply joined to the directory.
  EXPECT_FALSE(fs::exists(env.autostart().parent_path() / "escape.desktop"));
}

}  // namespace
}  // namespace kelunord::testing
