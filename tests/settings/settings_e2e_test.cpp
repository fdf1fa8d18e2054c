// The real program on settings kept in the prefix's system.reg: the headless
// host serves the directory they name and logs when ArqLog is on; --set and
// --settings configure a machine without a display.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "monitor_process.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts the built monitor as a child process on a temporary prefix and judges it by its exit
// status, its output and the files it leaves: system.reg, the driver INI, the log and the
// printer's journal. Runs that end by themselves go through RunMonitor; a monitor that serves is
// held as a MonitorProcess, waited for with WaitReady and ended with Stop. Settings pass from one
// process to the next only through the prefix, so --set has to finish before the monitor that
// should obey it starts.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";


// Compares whole lines, so the caller must give the call with its parentheses and arguments
// exactly as the journal has it.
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
    // The backslashes are doubled once for C++ and once for the export format, so the value read
    // is C:\PDV\Caixa 1, which is the directory made above. The digit appended to the seven zeros
    // completes an eight-digit dword.
    WriteFile(prefix.root() / "system.reg", std::string(kHeader) +
                                                "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n"
                                                "\"Path\"=\"C:\\\\PDV\\\\Caixa 1\"\r\n"
                                                "\"ArqLog\"=dword:0000000" + (arqLog ? "1" : "0") + "\r\n");
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    // Written under another name and then renamed within the directory, so the monitor cannot pick
    // up a request that is only half written.
    WriteFile(dir / "Zarovi32.cmd.tmp", "45|");
    fs::rename(dir / "Zarovi32.cmd.tmp", dir / "Zarovi32.cmd");
    ASSERT_TRUE(WaitForFile(dir / "Status.txt"));
    EXPECT_EQ(ReadFile(dir / "Status.txt"), "6,0,0\r\n");
    // The log is read only after the monitor has ended, when nothing more can be added to it.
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
  // Blocks until the process ends by itself, so this helper suits --set, --settings and starts
  // that must fail; a monitor that serves would keep it waiting.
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
  // The driver is told to read its INI again, since --set changes Path and Porta there as well as
  // the monitor's own record.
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
  // A second process, so COM, Path and the rest must come from what the first one stored.
  // --settings follows --set on the same command line and shows ArqLog already at 0.
  ASSERT_EQ(RunMonitor(prefix, {"--set", "ArqLog=0", "ArqLogMaxMB=8", "--settings"}, &out), 0);
  EXPECT_EQ(out, "COM=COM2\nPath=C:\\PDV\nExeMode=2\nAutoStart=1\nArqLog=0\nRunAtStartup=1\nArqLogMaxMB=8\n"
                 "HttpPort=0\nHttpBind=127.0.0.1\nHttpToken=\nHttpOrigins=\nHttpHosts=\n");
}

TEST(SettingsE2E, BadSetIsRefusedAndWritesNothing) {
  TestPrefix prefix;
  const std::string ini = ReadFile(prefix.iniPath());
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } rows[] = {
      {{"COM=COM2", "ExeMode=dois"}, "ExeMode"},
      {{"COM=COM2", "ArqLogMaxMB=2048"}, "ArqLogMaxMB"},
      // What the manual page refuses.
      {{"COM=COM2", "ExeMode=3"}, "ExeMode"},
      {{"COM=COM10"}, "COM1 a COM9"},
      {{"HttpPort=8080", "HttpBind=0.0.0.0"}, "nenhum HttpToken está definido"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.back());
    std::vector<std::string> args{"--set"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::string err;
    EXPECT_EQ(RunMonitor(prefix, args, nullptr, &err), 2);
    EXPECT_NE(err.find(row.mentions), std::string::npos) << err;
    // Reading the settings may make their key, never a value.
    const fs::path reg = prefix.root() / "system.reg";
    EXPECT_TRUE(!fs::exists(reg) || ReadFile(reg).find('"') == std::string::npos) << ReadFile(reg);
    EXPECT_EQ(ReadFile(prefix.iniPath()), ini);
    EXPECT_FALSE(JournalHas(prefix, "Kelunord_FI_ReloadINIFile()"));
  }
  // Off loopback with a token, as the manual page says.
  EXPECT_EQ(RunMonitor(prefix, {"--set", "HttpPort=8080", "HttpBind=0.0.0.0", "HttpToken=s3cret"}), 0);
}

// A watch directory that is not there: made where its parent folder is, and
// said; refused, with its own exit status, where it cannot be made.
TEST(SettingsE2E, AMissingWatchDirectoryIsMadeOrRefusedAndSaid) {
  const struct {
    const char* path;
    fs::path (*dir)(const TestPrefix&);
    int exit;      // -1: serves
    const char* says;
    const char* logs;
  } rows[] = {
      {"C:\\pdv", [](const TestPrefix& p) { return p.driveC() / "pdv"; }, -1,
       "O diretório monitorado não existia e foi criado: C:\\pdv", "Diretorio criado..........: C:\\pdv"},
      {"C:\\loja\\pdv", [](const TestPrefix& p) { return p.driveC() / "loja" / "pdv"; }, 3,
       "Não existe o diretório monitorado \"C:\\loja\\pdv\"", "Diretorio inexistente.....: C:\\loja\\pdv"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    TestPrefix prefix;
    std::string err;
    ASSERT_EQ(RunMonitor(prefix, {"--set", std::string("Path=") + row.path, "ArqLog=1"}, nullptr, &err), 0);
    EXPECT_NE(err.find("não existe"), std::string::npos) << err;  // --set says so already
    MonitorProcess monitor(prefix);
    if (row.exit < 0) {
      ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
      EXPECT_TRUE(fs::is_directory(row.dir(prefix)));
      WriteFile(row.dir(prefix) / "Zarovi32.cmd", "45|");
      EXPECT_TRUE(WaitForFile(row.dir(prefix) / "Status.txt"));
      EXPECT_EQ(monitor.Stop(), 0);
    } else {
      EXPECT_EQ(monitor.Wait(), row.exit);
      EXPECT_FALSE(fs::exists(row.dir(prefix)));
      EXPECT_NE(monitor.Stderr().find("kelunord-monitor --set Path="), std::string::npos) << monitor.Stderr();
      EXPECT_FALSE(JournalHas(prefix, "Kelunord_FI_AbrePortaSerial()"));
    }
    EXPECT_NE(monitor.Stderr().find(row.says), std::string::npos) << monitor.Stderr();
    EXPECT_NE(ReadFile(prefix.root() / "KelunordMonitor.log").find(row.logs), std::string::npos);
  }
}

// The HTTP port taken by another program: named, with what to do and its
// own exit status; taken by another monitor of the same prefix: that monitor
// is named instead.
TEST(SettingsE2E, ABusyHttpPortIsNamedAndASecondMonitorHearsOfTheFirst) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // this test alone holds it, not the monitors it starts
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));
  {
    TestPrefix prefix;
    ASSERT_EQ(RunMonitor(prefix, {"--set", "HttpPort=" + port}), 0);
    std::string err;
    EXPECT_EQ(RunMonitor(prefix, {}, nullptr, &err), 4);
    EXPECT_NE(err.find("a porta " + port + " já está em uso por"), std::string::npos) << err;
    EXPECT_NE(err.find("(PID " + std::to_string(getpid()) + ")"), std::string::npos) << err;  // this test holds it
    EXPECT_NE(err.find("kelunord-monitor --set HttpPort="), std::string::npos) << err;
  }
  close(listener);

  TestPrefix prefix;
  ASSERT_EQ(RunMonitor(prefix, {"--set", "HttpPort=" + port}), 0);
  MonitorProcess first(prefix);
  ASSERT_TRUE(first.WaitReady()) << first.Stderr();
  std::string err;
  EXPECT_EQ(RunMonitor(prefix, {}, nullptr, &err), 1);
  EXPECT_NE(err.find("Outro Kelunord MONITOR já atende o diretório"), std::string::npos) << err;
  EXPECT_EQ(err.find("escutar"), std::string::npos) << err;
  EXPECT_EQ(first.Stop(), 0);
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
    // Both keys must be back at 0 although the start failed. The line break is part of the search,
    // so a longer number beginning with 0 would not match.
    EXPECT_NE(ini.find("retorno=0\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ConfigRede=0\r\n"), std::string::npos) << ini;
  }
}

}  // namespace
}  // namespace kelunord::testing
