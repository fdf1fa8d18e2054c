// The real program on settings kept in the prefix's system.reg: the headless
// host serves the directory they name and logs when ArqLog is on; --set and
// --settings configure a machine without a display.
#include <gtest/gtest.h>

#include <algorithm>

#include "monitor_process.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";


bool JournalHas(const TestPrefix& prefix, const std::string& line) {
  auto lines = prefix.JournalLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SettingsE2E, HeadlessServesTheDirectoryOfSystemRegAndLogsWhenArqLogIsOn) {
  for (bool arqLog : {true, false}) {
    SCOPED_TRACE(arqLog ? "ArqLog on" : "ArqLog off");
    TestPrefix prefix;
    const fs::path log = prefix.root() / "KelunordMonitor.log";  // in the prefix, owner and group only
    const fs::path dir = prefix.driveC() / "PDV" / "Caixa 1";
    fs::create_directories(dir);
    WriteFile(prefix.root() / "system.reg", std::string(kHeader) +
                                                "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n"
                                                "\"Path\"=\"C:\\\\PDV\\\\Caixa 1\"\r\n"
                                                "\"ArqLog\"=dword:0000000" + (arqLog ? "1" : "0") + "\r\n");
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    WriteFile(dir / "Zarovi32.cmd.tmp", "45|");
    fs::rename(dir / "Zarovi32.cmd.tmp", dir / "Zarovi32.cmd");
    ASSERT_TRUE(WaitForFile(dir / "Status.txt"));
    EXPECT_EQ(ReadFile(dir / "Status.txt"), "6,0,0\r\n");
    EXPECT_EQ(monitor.Stop(), 0);
    if (arqLog) {
      ASSERT_TRUE(fs::exists(log));
      EXPECT_NE(ReadFile(log).find("Conteudo do arquivo.......: \"45|\""), std::string::npos) << ReadFile(log);
      EXPECT_EQ(fs::status(log).permissions() & (fs::perms::group_write | fs::perms::others_all), fs::perms::none);
    } else {
      EXPECT_FALSE(fs::exists(log));
    }
  }
}

// Runs kelunord-monitor with the arguments on the prefix; the exit status.
int RunMonitor(const TestPrefix& prefix, std::vector<std::string> args, std::string* out = nullptr,
               std::string* err = nullptr) {
  MonitorProcess run(prefix, std::move(args));
  int status = run.Wait();
  if (out) *out = run.Stdout();
  if (err) *err = run.Stderr();
  return status;
}

TEST(SettingsE2E, SetChangesTheSettingsAsTheDialogDoesAndSettingsShowsThem) {
  TestPrefix prefix;
  ASSERT_EQ(RunMonitor(prefix, {"--set", "Path=C:\\PDV", "COM=COM2", "ExeMode=2", "AutoStart=1", "ArqLog=1",
                                "RunAtStartup=1"}),
            0);
  EXPECT_TRUE(JournalHas(prefix, "Kelunord_FI_ReloadINIFile()"));
  const std::string ini = ReadFile(prefix.iniPath());
  EXPECT_NE(ini.find("Path=C:\\PDV\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Porta=COM2\r\n"), std::string::npos) << ini;
  const std::string entry = ReadFile(prefix.root() / "config" / "autostart" / "Vuv Avirer.desktop");
  // The test prefix is not the default one, so the login start names it.
  EXPECT_NE(entry.find("\nExec=env KELUNORD_PREFIX=" + prefix.root().string() + " " +
                       BuiltProgram("kelunord-monitor").string() + "\n"),
            std::string::npos)
      << entry;

  std::string out;
  ASSERT_EQ(RunMonitor(prefix, {"--set", "ArqLog=0", "ArqLogMaxMB=8", "--settings"}, &out), 0);
  EXPECT_EQ(out, "COM=COM2\nPath=C:\\PDV\nExeMode=2\nAutoStart=1\nArqLog=0\nRunAtStartup=1\nArqLogMaxMB=8\n"
                 "HttpPort=0\nHttpBind=127.0.0.1\nHttpToken=\nHttpOrigins=\nHttpHosts=\n");
}

TEST(SettingsE2E, BadSetIsRefusedAndWritesNothing) {
  TestPrefix prefix;
  const std::string ini = ReadFile(prefix.iniPath());
  std::string err;
  EXPECT_EQ(RunMonitor(prefix, {"--set", "COM=COM2", "ExeMode=dois"}, nullptr, &err), 2);
  EXPECT_NE(err.find("ExeMode"), std::string::npos) << err;
  EXPECT_EQ(RunMonitor(prefix, {"--set", "COM=COM2", "ArqLogMaxMB=2048"}, nullptr, &err), 2);
  EXPECT_NE(err.find("ArqLogMaxMB"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(prefix.root() / "system.reg"));
  EXPECT_EQ(ReadFile(prefix.iniPath()), ini);
  EXPECT_FALSE(JournalHas(prefix, "Kelunord_FI_ReloadINIFile()"));
}

TEST(SettingsE2E, HeadlessThatCannotOpenThePortHandsTheDriverBack) {
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"sistema", "Porta", "COM12"},  // no such port
      {"simulador", "Ligada", "0"},   // the printer is off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TestPrefix prefix;
    prefix.SetIni(c.section, c.key, c.value);
    std::string err;
    EXPECT_EQ(RunMonitor(prefix, {}, nullptr, &err), 1);
    EXPECT_NE(err.find("porta de comunica"), std::string::npos) << err;
    const std::string ini = ReadFile(prefix.iniPath());
    EXPECT_NE(ini.find("retorno=0\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ConfigRede=0\r\n"), std::string::npos) << ini;
  }
}

}  // namespace
}  // namespace kelunord::testing
