// The real program at its start: settings in system.reg that cannot be read,
// or hold a value out of range, are refused with the place, the line or the
// value (never served on defaults); a start that fails is said in the
// activity log as on the standard error; a --set beside a serving monitor
// says that the monitor applies it once restarted.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "monitor_process.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr const char* kKey = "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n";

int RunMonitor(const TestPrefix& prefix, std::vector<std::string> args, std::string* out = nullptr,
               std::string* err = nullptr) {
  MonitorProcess run(prefix, std::move(args));
  const int status = run.Wait();
  if (out) *out = run.Stdout();
  if (err) *err = run.Stderr();
  return status;
}

bool JournalHas(const TestPrefix& prefix, const std::string& line) {
  auto lines = prefix.JournalLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Log(const TestPrefix& prefix) {
  const fs::path log = prefix.root() / "KelunordMonitor.log";
  return fs::exists(log) ? ReadFile(log) : std::string();
}

// The lines of the standard error without the program's name before them.
std::vector<std::string> SaidLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("kelunord-monitor: ", 0) == 0) line.erase(0, 18);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(StartSettings, SettingsThatCannotBeReadOrServeAreRefusedNamingWhereAndWhat) {
  const struct {
    const char* what;
    std::string body;    // after the header
    const char* names;   // what the message must name besides the file
  } rows[] = {
      {"a dword that is not hexadecimal", std::string(kKey) + "\"COM\"=\"COM2\"\r\n\"ExeMode\"=dword:zz\r\n",
       "linha 5"},
      {"an unclosed quote", std::string(kKey) + "\"COM\"=\"COM2\r\n\"ArqLog\"=dword:00000001\r\n", "linha 4"},
      {"a broken key line", "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer\r\n\"COM\"=\"COM2\"\r\n", "linha 3"},
      {"junk at the end", std::string(kKey) + "\"COM\"=\"COM2\"\r\n\r\nfim\r\n", "linha 6"},
      {"ExeMode out of range", std::string(kKey) + "\"COM\"=\"COM2\"\r\n\"ExeMode\"=dword:00000009\r\n",
       "ExeMode=9"},
      {"a port typed with a blank", std::string(kKey) + "\"COM\"=\"COM 1\"\r\n\"ArqLog\"=dword:00000000\r\n",
       "COM=\"COM 1\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TestPrefix prefix;
    const fs::path reg = prefix.root() / "system.reg";
    const std::string file = kHeader + row.body;
    WriteFile(reg, file);

    std::string err;
    EXPECT_EQ(RunMonitor(prefix, {}, nullptr, &err), 5);
    const std::vector<std::string> said = SaidLines(err);
    ASSERT_EQ(said.size(), 1u) << err;
    EXPECT_NE(said[0].find(reg.string()), std::string::npos) << err;
    EXPECT_NE(said[0].find(row.names), std::string::npos) << err;
    EXPECT_NE(said[0].find("não atende"), std::string::npos) << err;
    EXPECT_NE(said[0].find("Corrij"), std::string::npos) << err;  // what to do
    // In the activity log too, whatever ArqLog holds: it is among what was refused.
    EXPECT_NE(Log(prefix).find(said[0] + "\r\n"), std::string::npos) << Log(prefix);
    EXPECT_FALSE(JournalHas(prefix, "Kelunord_FI_AbrePortaSerial()"));

    // --settings shows nothing as chosen, and says the same.
    std::string out, shown;
    EXPECT_EQ(RunMonitor(prefix, {"--settings"}, &out, &shown), 5);
    EXPECT_EQ(out, "");
    EXPECT_EQ(SaidLines(shown), said);
    // Nor does a --set that leaves the fault as it is write anything.
    EXPECT_EQ(RunMonitor(prefix, {"--set", "ArqLog=1"}, nullptr, &shown), 5);
    EXPECT_NE(shown.find(row.names), std::string::npos) << shown;
    EXPECT_EQ(ReadFile(reg), file);
    EXPECT_FALSE(JournalHas(prefix, "Kelunord_FI_ReloadINIFile()"));
  }
}

// A missing store or value still means the defaults of a new machine; a
// value out of range is mended only by a --set that sets it.
TEST(StartSettings, SetMendsAValueOutOfRangeOnlyWhenItSetsIt) {
  TestPrefix prefix;
  const fs::path reg = prefix.root() / "system.reg";
  const std::string file = std::string(kHeader) + kKey + "\"ExeMode\"=dword:00000009\r\n";
  WriteFile(reg, file);
  std::string err;
  EXPECT_EQ(RunMonitor(prefix, {"--set", "COM=COM2"}, nullptr, &err), 5);
  EXPECT_NE(err.find("ExeMode=9"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(reg), file);
  EXPECT_FALSE(JournalHas(prefix, "Kelunord_FI_ReloadINIFile()"));

  ASSERT_EQ(RunMonitor(prefix, {"--set", "ExeMode=2"}, nullptr, &err), 0) << err;
  std::string out;
  ASSERT_EQ(RunMonitor(prefix, {"--settings"}, &out), 0);
  EXPECT_EQ(out.substr(0, out.find("RunAtStartup")), "COM=COM1\nPath=C:\\\nExeMode=2\nAutoStart=0\nArqLog=0\n");
  MonitorProcess monitor(prefix);
  EXPECT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  EXPECT_EQ(monitor.Stop(), 0);
}

// A loopback port held by this test while it lives.
class BusyPort {
 public:
  BusyPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 1) != 0) return;
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~BusyPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// What a failed start says on the standard error goes to the activity log
// too, with ArqLog on; with it off, there is no log.
TEST(StartSettings, AFailedStartIsLoggedInTheWordsOfTheStandardError) {
  BusyPort busy;
  ASSERT_NE(busy.port(), 0);
  const struct {
    const char* what;
    std::vector<std::string> set;
    const char* section;
    const char* key;
    const char* value;
    int exit;
    const char* says;
  } rows[] = {
      {"the printer off", {}, "simulador", "Ligada", "0", 1, "Não foi possível abrir a porta de comunicação \"COM1\""},
      {"no such port", {}, "sistema", "Porta", "COM12", 1, "Não foi possível abrir a porta de comunicação"},
      {"the HTTP port in use", {"HttpPort=" + std::to_string(busy.port())}, "", "", "", 4,
       "já está em uso"},
  };
  for (const auto& row : rows) {
    for (bool arqLog : {true, false}) {
      SCOPED_TRACE(std::string(row.what) + (arqLog ? ", ArqLog on" : ", ArqLog off"));
      TestPrefix prefix;
      std::vector<std::string> set{"--set", arqLog ? "ArqLog=1" : "ArqLog=0"};
      set.insert(set.end(), row.set.begin(), row.set.end());
      ASSERT_EQ(RunMonitor(prefix, set), 0);
      if (*row.section) prefix.SetIni(row.section, row.key, row.value);
      std::string err;
      EXPECT_EQ(RunMonitor(prefix, {}, nullptr, &err), row.exit);
      const std::vector<std::string> said = SaidLines(err);
      ASSERT_FALSE(said.empty());
      EXPECT_NE(err.find(row.says), std::string::npos) << err;
      const std::string log = Log(prefix);
      if (!arqLog) {
        EXPECT_EQ(log, "");
        continue;
      }
      for (const std::string& line : said) EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line << "\n" << log;
    }
  }
}

// Settings changed while a monitor serves this prefix are saved, and the
// change is said to wait for the monitor's restart; with none serving,
// nothing of the kind is said.
TEST(StartSettings, SetBesideAServingMonitorSaysItAppliesAfterARestart) {
  const std::string waits =
      "Configurações salvas. O Kelunord MONITOR que já atende o diretório \"C:\\\" só passa a usá-las depois de "
      "reiniciado.";
  TestPrefix prefix;
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  std::string err;
  EXPECT_EQ(RunMonitor(prefix, {"--set", "COM=COM2"}, nullptr, &err), 0);
  EXPECT_EQ(SaidLines(err), std::vector<std::string>{waits}) << err;
  std::string out;
  ASSERT_EQ(RunMonitor(prefix, {"--settings"}, &out), 0);
  EXPECT_NE(out.find("COM=COM2\n"), std::string::npos) << out;

  // A Path moved away from the served directory: the monitor still serves the old one.
  EXPECT_EQ(RunMonitor(prefix, {"--set", "Path=C:\\outro"}, nullptr, &err), 0);
  EXPECT_NE(err.find(waits), std::string::npos) << err;

  EXPECT_EQ(monitor.Stop(), 0);
  EXPECT_EQ(RunMonitor(prefix, {"--set", "COM=COM3", "Path=C:\\"}, nullptr, &err), 0);
  EXPECT_EQ(err.find("Configurações salvas"), std::string::npos) << err;
}

}  // namespace
}  // namespace kelunord::testing

namespace kelunord::testing {
namespace {

// A driver library that is not there: every way of running names the file
// looked for and how to name another, with an exit status of its own.
TEST(StartSettings, AMissingDriverLibraryIsNamedWithWhatToDo) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool byVariable;  // named by KELUNORD_DRIVER instead of --driver
  } rows[] = {
      {"headless", {}, false},
      {"headless, by the variable", {}, true},
      {"--set", {"--set", "COM=COM2"}, false},
      {"--detect", {"--detect"}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TestPrefix prefix;
    const std::string missing = (prefix.root() / "sem-driver" / "libzarovi32.so").string();
    std::vector<std::string> args = row.args, env;
    if (row.byVariable)
      env.push_back("KELUNORD_DRIVER=" + missing);
    else
      args.insert(args.begin(), {"--driver", missing});
    MonitorProcess run(prefix, args, env);
    EXPECT_EQ(run.Wait(), 6);
    const std::string err = run.Stderr();
    EXPECT_NE(err.find("não pôde ser carregada: " + missing), std::string::npos) << err;
    EXPECT_NE(err.find("--driver CAMINHO"), std::string::npos) << err;
    EXPECT_NE(err.find("KELUNORD_DRIVER"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace kelunord::testing
