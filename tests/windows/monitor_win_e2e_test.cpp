// kelunord-monitor on Windows, end to end: the headless monitor with the
// virtual printer DLL serves real command files in a directory of the
// machine, named by the registry; it leaves a file alone while a client still
// writes it; --set stores typed registry values, the Run key value and the
// driver INI keys; with HttpPort set, kelunord-send --url is answered over
// loopback HTTP; kelunord-send finds its replies in a watch folder whose
// name has accents.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#undef WriteProfileString

#include <algorithm>
#include <regex>

#include "child_process.h"
#include "platform/case_insensitive.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "raw_registry.h"
#include "settings/UnitFunctionsUtils.h"
#include "temp_dir.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using settings::RootKey;

constexpr const char* kSettingsPath = "Software\\Kelunord\\VuvAvirer";
constexpr const char* kRunPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string FileText(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return {};
  try {
    return ReadFile(p);
  } catch (const std::exception&) {
    return {};  // replaced at this very moment: look again
  }
}

// What a program printed, its line ends as "\n".
std::string Lines(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A loopback port nobody listens on right now.
int FreePort() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  bind(s, reinterpret_cast<sockaddr*>(&addr), len);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  closesocket(s);
  WSACleanup();
  return ntohs(addr.sin_port);
}

// The subsystem a program's PE header names (2: windows, 3: console), 0 when
// the file is no PE image.
int PeSubsystem(const fs::path& program) {
  const std::string image = ReadFile(program);
  auto u32 = [&](size_t at) -> uint32_t {
    if (at + 4 > image.size()) return 0;
    return static_cast<uint8_t>(image[at]) | static_cast<uint8_t>(image[at + 1]) << 8 |
           static_cast<uint8_t>(image[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(image[at + 3])) << 24;
  };
  if (image.compare(0, 2, "MZ") != 0) return 0;
  const size_t pe = u32(0x3C);
  if (image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  const size_t subsystem = pe + 4 + 20 + 68;  // signature, file header, then the optional header's field
  return subsystem + 2 <= image.size() ? static_cast<int>(u32(subsystem) & 0xFFFF) : 0;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class MonitorOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    iniBefore = fs::exists(IniPath()) ? std::optional<std::string>(ReadFile(IniPath())) : std::nullopt;
    DeleteKeyTree("Software\\Kelunord", "VuvAvirer");
    settings::WriteRegString(RootKey::LocalMachine, settings::kSettingsKey, "Path", watch.str());
    settings::WriteRegBool(RootKey::LocalMachine, settings::kSettingsKey, "ArqLog", true);
    SetIni("simulador", "Journal", (out.path() / "journal.txt").string());
    SetIni("simulador", "Bobina", (out.path() / "bobina.txt").string());
    SetIni("simulador", "Status", "6,0,0");
    fs::remove(LogPath());
  }
  void TearDown() override {
    DeleteKeyTree("Software\\Kelunord", "VuvAvirer");
    DeleteRaw(kRunPath, settings::kRunValueName);
    if (iniBefore) WriteFile(IniPath(), *iniBefore);  // the machine's driver INI file as it was
    else fs::remove(IniPath());
  }

  // The console twin, as a command prompt runs "kelunord-monitor --headless".
  static fs::path Monitor() { return platform::ExecutableDir() / "kelunord-monitor.com"; }
  static fs::path WindowProgram() { return platform::ExecutableDir() / "kelunord-monitor.exe"; }
  static fs::path LogPath() { return platform::ExecutableDir() / "KelunordMonitor.log"; }
  static std::string IniPath() { return platform::SystemDirectory() + "\\zarovi32.ini"; }
  static void SetIni(const char* section, const char* key, const std::string& value) {
    platform::WriteProfileString(IniPath(), section, key, value);
  }
  static std::string Ini(const char* key) {
    return platform::ReadProfileString(IniPath(), "sistema", key).value_or("(missing)");
  }
  fs::path W(const char* name) const { return watch.path() / name; }
  std::string Journal() const { return FileText(out.path() / "journal.txt"); }
  std::string Log() const { return FileText(LogPath()); }

  // Starts the headless monitor and waits until it serves. Wine may take
  // longer than ten seconds to start a program on a loaded machine.
  std::unique_ptr<ChildProcess> StartMonitor() {
    auto p = std::make_unique<ChildProcess>(Monitor(), std::vector<std::string>{"--headless"});
    EXPECT_TRUE(WaitUntil([&] { return Journal().find("Kelunord_FI_AbrePortaSerial()") != std::string::npos; },
                          std::chrono::seconds(45)))
        << p->Stderr();
    return p;
  }
  bool Answered(const char* line) {
    return WaitUntil([&] { return FileText(W("Status.txt")) == line; });
  }

  TempDir watch, out;
  std::optional<std::string> iniBefore;
};

// No console flashes up for the window program; the console twin beside it
// keeps a command prompt's output and Ctrl-C.
TEST_F(MonitorOnWindows, WindowProgramAndConsoleTwinHaveTheirSubsystems) {
  EXPECT_EQ(PeSubsystem(WindowProgram()), IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(PeSubsystem(Monitor()), IMAGE_SUBSYSTEM_WINDOWS_CUI);
}

TEST_F(MonitorOnWindows, ServesTheRegistrysDirectoryAndStopsWithTheShutdownDuties) {
  auto monitor = StartMonitor();
  EXPECT_EQ(Ini("retorno"), "1");
  EXPECT_EQ(Ini("ConfigRede"), "2");

  WriteFile(W("Zarovi32.cmd"), "45|");
  EXPECT_TRUE(Answered("6,0,0\r\n"));
  EXPECT_FALSE(fs::exists(W("Zarovi32.cmd")));
  fs::remove(W("Status.txt"));
  WriteFile(W("ZAROVI32.CMD"), "45|\r\n");  // any case: the file system ignores it
  EXPECT_TRUE(Answered("6,0,0\r\n"));
  WriteFile(W("Zarovi32.cmd"), "0|");  // unassigned
  EXPECT_TRUE(Answered("0,0,0\r\n"));

  ASSERT_TRUE(monitor->PostQuit());
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
  EXPECT_EQ(Ini("retorno"), "0");
  EXPECT_EQ(Ini("ConfigRede"), "0");
  EXPECT_EQ(Count(Journal(), "Kelunord_FI_LeituraX()"), 2u);
  EXPECT_NE(Journal().rfind("Kelunord_FI_FechaPortaSerial()"), std::string::npos);
  EXPECT_NE(Log().find("Abrindo Arquivo...........: \"Zarovi32.cmd\""), std::string::npos) << Log();
}

TEST_F(MonitorOnWindows, SendOverHttpIsAnsweredOverLoopback) {
  const int port = FreePort();
  settings::WriteRegInteger(RootKey::LocalMachine, settings::kSettingsKey, "HttpPort", port);
  auto monitor = StartMonitor();
  const fs::path send = platform::ExecutableDir() / "kelunord-send.exe";
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  // Replies are kept by key across runs (under ProgramData): a key of this run.
  const std::string key = "win-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  // The listener comes up beside the file watch: a refused connection ran nothing.
  std::string reply, err;
  EXPECT_TRUE(WaitUntil([&] { return RunProgram(send, {"--url", url, "--key", key, "45"}, &reply, &err) == 0; },
                        std::chrono::seconds(30)))
      << err;
  // As through the files: the status line, and nothing for the return file's one empty line. The driver,
  // handed a bare name, wrote that file into the watch directory, and the monitor found it its own and read it.
  EXPECT_EQ(Lines(reply), "6,0,0\n");
  EXPECT_EQ(err.find("not read"), std::string::npos) << err;
  // The same key again is the stored reply, not a second call.
  ASSERT_EQ(RunProgram(send, {"--url", url, "--key", key, "45"}, &reply, &err), 0) << err;
  EXPECT_EQ(Lines(reply), "6,0,0\n");
  ASSERT_TRUE(monitor->PostQuit());
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
  EXPECT_EQ(Count(Journal(), "Kelunord_FI_LeituraX()"), 1u) << Journal();
  // Every name handed to the driver is a bare one.
  const std::string journal = Journal();
  const std::regex named(R"re(Kelunord_FI_SetReturnFileName\("([^"]*)"\))re");
  size_t http = 0;
  for (std::sregex_iterator it(journal.begin(), journal.end(), named), end; it != end; ++it) {
    const std::string name = (*it)[1];
    EXPECT_EQ(name.find_first_of(":\\/"), std::string::npos) << name;
    http += std::regex_match(name, std::regex(R"(RetornoHttp-[0-9a-f]{16}\.txt)"));
  }
  EXPECT_GE(http, 1u) << journal;
}

// A watch folder whose name has letters beyond ASCII, as Path holds it: bytes
// of the ANSI code page. kelunord-send, from the setting or from --dir, names
// with them the folder the monitor serves and reads the replies it wrote there.
TEST_F(MonitorOnWindows, SendReadsTheRepliesInAWatchFolderWithAccents) {
  const fs::path send = platform::ExecutableDir() / "kelunord-send.exe";
  const struct {
    const char* name;
    const char* folder;  // Windows-1252
  } rows[] = {
      {"e with circumflex", "Caixa Tr\xEAs"},
      {"euro sign, apart from ISO 8859-1", "Caixa \x80 1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = watch.str() + "\\" + row.folder;
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    // As a person sets it: the setting and the driver's Path, where it writes its return file.
    std::string err;
    ASSERT_EQ(RunProgram(Monitor(), {"--set", "Path=" + dir}, nullptr, &err), 0) << err;
    const size_t opened = Count(Journal(), "Kelunord_FI_AbrePortaSerial()");
    auto monitor = std::make_unique<ChildProcess>(Monitor(), std::vector<std::string>{"--headless"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Journal(), "Kelunord_FI_AbrePortaSerial()") > opened; },
                          std::chrono::seconds(45)))
        << monitor->Stderr();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"106"}, {"--dir", dir, "106"}}) {
      std::string reply;
      EXPECT_EQ(RunProgram(send, args, &reply, &err), 0) << err;
      EXPECT_EQ(Lines(reply), "6,0,0\n0100\n") << err;
    }
    // Where the monitor's own calls put its reply: the folder of those bytes.
    EXPECT_NE(GetFileAttributesA((dir + "\\Status.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(monitor->PostQuit());
    EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
  }
  EXPECT_EQ(Count(Journal(), "Kelunord_FI_VersaoFirmware("), 4u) << Journal();
}

TEST_F(MonitorOnWindows, FileStillOpenForWritingIsLeftUntilTheClientClosesIt) {
  auto monitor = StartMonitor();
  HANDLE client = CreateFileA(W("Zarovi32.cmd").string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ::WriteFile(client, "4", 1, &n, nullptr);
  // The monitor meets the sharing violation, and reads nothing; the same
  // unchanged file failing again is not logged again, a changed one is.
  EXPECT_TRUE(WaitUntil([&] { return Count(Log(), "Erro de leitura ..........: COD001") >= 1; })) << Log();
  // It may have met the file once still empty, before the first byte.
  Sleep(300);
  const size_t failures = Count(Log(), "Erro de leitura ..........: COD001");
  EXPECT_LE(failures, 2u) << Log();
  Sleep(300);
  EXPECT_EQ(Count(Log(), "Erro de leitura ..........: COD001"), failures) << Log();
  ::WriteFile(client, "5|", 2, &n, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Count(Log(), "Erro de leitura ..........: COD003") >= 2; })) << Log();
  EXPECT_TRUE(fs::exists(W("Zarovi32.cmd")));
  EXPECT_FALSE(fs::exists(W("Status.txt")));
  EXPECT_EQ(Log().find("Conteudo do arquivo"), std::string::npos);
  CloseHandle(client);

  EXPECT_TRUE(Answered("6,0,0\r\n"));
  EXPECT_EQ(Count(Journal(), "Kelunord_FI_LeituraX()"), 1u);
  EXPECT_NE(Log().find("Conteudo do arquivo.......: \"45|\""), std::string::npos) << Log();
  ASSERT_TRUE(monitor->PostQuit());
  EXPECT_EQ(monitor->Wait(), 0);
}

TEST_F(MonitorOnWindows, ReadOnlyCommandFileIsNeverExecutedAndLoggedOnce) {
  WriteFile(W("Zarovi32.cmd"), "45|");
  ASSERT_TRUE(SetFileAttributesA(W("Zarovi32.cmd").string().c_str(), FILE_ATTRIBUTE_READONLY));
  auto monitor = StartMonitor();
  EXPECT_TRUE(WaitUntil([&] { return Count(Log(), "Arquivo deletado..........: NAO") >= 1; })) << Log();
  Sleep(300);  // several cycles: the same failure again, kept out of the log
  EXPECT_EQ(Count(Log(), "Arquivo deletado..........: NAO"), 1u) << Log();
  EXPECT_FALSE(fs::exists(W("Status.txt")));
  EXPECT_EQ(Journal().find("Kelunord_FI_LeituraX"), std::string::npos);

  SetFileAttributesA(W("Zarovi32.cmd").string().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(Answered("6,0,0\r\n"));
  EXPECT_EQ(Count(Journal(), "Kelunord_FI_LeituraX()"), 1u);
  ASSERT_TRUE(monitor->PostQuit());
  EXPECT_EQ(monitor->Wait(), 0);
}

TEST_F(MonitorOnWindows, SetStoresTypedRegistryValuesTheRunKeyAndTheIniKeys) {
  std::string stdoutText, stderrText;
  ASSERT_EQ(RunProgram(Monitor(),
                       {"--set", "COM=COM3", "Path=" + watch.str(), "ExeMode=2", "AutoStart=1", "ArqLog=0",
                        "RunAtStartup=1"},
                       nullptr, &stderrText),
            0)
      << stderrText;
  const struct {
    const char* key;
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {kSettingsPath, "COM", REG_SZ, SzBytes("COM3")},
      {kSettingsPath, "Path", REG_SZ, SzBytes(watch.str())},
      {kSettingsPath, "ExeMode", REG_DWORD, DwordBytes(2)},
      {kSettingsPath, "AutoStart", REG_DWORD, DwordBytes(1)},
      {kSettingsPath, "ArqLog", REG_DWORD, DwordBytes(0)},
      {kRunPath, settings::kRunValueName, REG_SZ, SzBytes(WindowProgram().string())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto raw = ReadRaw(c.key, c.name);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, c.type);
    EXPECT_TRUE(platform::EqualsIgnoringAsciiCase(raw->bytes, c.bytes)) << raw->bytes;
  }
  EXPECT_EQ(Ini("Path"), watch.str());
  EXPECT_EQ(Ini("Porta"), "COM3");

  ASSERT_EQ(RunProgram(Monitor(), {"--settings"}, &stdoutText), 0);
  for (const std::string line : {"COM=COM3\n", "ExeMode=2\n", "AutoStart=1\n", "ArqLog=0\n", "RunAtStartup=1\n"})
    EXPECT_NE(Lines(stdoutText).find(line), std::string::npos) << stdoutText;

  EXPECT_EQ(RunProgram(Monitor(), {"--set", "ExeMode=two"}), 2);
  EXPECT_EQ(ReadRaw(kSettingsPath, "ExeMode")->bytes, DwordBytes(2));
  ASSERT_EQ(RunProgram(Monitor(), {"--set", "RunAtStartup=0"}), 0);
  EXPECT_FALSE(ReadRaw(kRunPath, settings::kRunValueName));
}

TEST_F(MonitorOnWindows, ValuesOfAnotherTypeLoadAsDefaults) {
  ASSERT_TRUE(WriteRaw(kSettingsPath, "ExeMode", REG_SZ, SzBytes("2")));
  ASSERT_TRUE(WriteRaw(kSettingsPath, "AutoStart", REG_DWORD, DwordBytes(5)));
  ASSERT_TRUE(WriteRaw(kSettingsPath, "COM", REG_SZ, SzBytes("")));
  ASSERT_TRUE(WriteRaw(kSettingsPath, "ArqLog", REG_BINARY, DwordBytes(1)));
  std::string text;
  ASSERT_EQ(RunProgram(Monitor(), {"--settings"}, &text), 0);
  for (const std::string line : {"COM=COM1\n", "ExeMode=1\n", "AutoStart=1\n", "ArqLog=0\n", "RunAtStartup=0\n"})
    EXPECT_NE(Lines(text).find(line), std::string::npos) << text;
}

}  // namespace
}  // namespace kelunord::testing
