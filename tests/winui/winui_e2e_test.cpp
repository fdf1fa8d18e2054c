// kelunord-monitor.exe's windows end to end: the real program with the virtual
// printer, on a display, driven from outside through window messages. The
// main window in each mode with its tray icon, Start and Stop around a served
// request, the settings dialog's round trip of an accented directory in the
// ANSI code page, the printer test's results and failure, and the confirmed
// close with its INI duties.
#include <gtest/gtest.h>
#include <httplib.h>
#include <windows.h>
#undef WriteProfileString

#include <memory>
#include <optional>

#include "child_process.h"
#include "operator/menus.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "raw_registry.h"
#include "settings/UnitFunctionsUtils.h"
#include "temp_dir.h"
#include "window_driver.h"
#include "winui/resource.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsPath = "Software\\Kelunord\\VuvAvirer";
constexpr UINT kTrayCallback = WM_APP + 100;

// Files named in the ANSI code page, read and written with the "A" functions.
std::optional<std::string> ReadAnsiFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(4096, '\0');
  DWORD got = 0;
  ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  bytes.resize(got);
  return bytes;
}

void WriteAnsiFile(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << tmp;
  DWORD put = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
  ASSERT_TRUE(MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) << path;
}

// The command of a tray menu item, by its name in the flow's table.
WPARAM TrayMenuCommand(std::string_view name) {
  const auto items = op::TrayMenuItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return ID_TRAY_MENU_BASE + i;
  return 0;
}

std::string RegText(const char* name) {
  auto raw = ReadRaw(kSettingsPath, name);
  if (!raw || raw->type != REG_SZ) return "(missing)";
  return std::string(raw->bytes.c_str());
}

std::optional<uint32_t> RegNumber(const char* name) {
  auto raw = ReadRaw(kSettingsPath, name);
  if (!raw || raw->type != REG_DWORD || raw->bytes.size() != 4) return std::nullopt;
  return *reinterpret_cast<const uint32_t*>(raw->bytes.data());
}

class TrayProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    iniBefore = fs::exists(IniPath()) ? std::optional<std::string>(ReadFile(IniPath())) : std::nullopt;
    DeleteKeyTree("Software\\Kelunord", "VuvAvirer");
    UseWatchDirectory(watch.str());
    SetIni("simulador", "Journal", (out.path() / "journal.txt").string());
    SetIni("simulador", "Bobina", (out.path() / "bobina.txt").string());
    SetIni("simulador", "Status", "6,0,0");
    SetIni("simulador", "Ligada", "1");
  }
  void TearDown() override {
    if (monitor && monitor->Running()) monitor->Wait(std::chrono::milliseconds(1));  // ends it
    DeleteKeyTree("Software\\Kelunord", "VuvAvirer");
    if (iniBefore) WriteFile(IniPath(), *iniBefore);
    else fs::remove(IniPath());
  }

  static std::string IniPath() { return platform::SystemDirectory() + "\\zarovi32.ini"; }
  static void SetIni(const char* section, const char* key, const std::string& value) {
    platform::WriteProfileString(IniPath(), section, key, value);
  }
  static std::string Ini(const char* key) {
    return platform::ReadProfileString(IniPath(), "sistema", key).value_or("(missing)");
  }
  static void UseWatchDirectory(const std::string& ansiPath) {
    ASSERT_TRUE(WriteRaw(kSettingsPath, "Path", REG_SZ, SzBytes(ansiPath)));
  }
  static void UseExeMode(uint32_t mode) { ASSERT_TRUE(WriteRaw(kSettingsPath, "ExeMode", REG_DWORD, DwordBytes(mode))); }
  std::string Journal() const { return ReadAnsiFile((out.path() / "journal.txt").string()).value_or(""); }

  void StartProgram() {
    monitor = std::make_unique<ChildProcess>(platform::ExecutableDir() / "kelunord-monitor.exe",
                                             std::vector<std::string>{});
    ASSERT_TRUE(ui.AttachToMainWindow()) << monitor->Stderr();
    // The start-up is over once the tray icon is up.
    ASSERT_TRUE(WaitUntil([&] { return ui.TrayIconPresent(); }, 20s));
  }

  // A request in dir is answered with the status line.
  bool Served(const std::string& dir) {
    DeleteFileA((dir + "\\Status.txt").c_str());
    WriteAnsiFile(dir + "\\Zarovi32.cmd", "45|");
    return WaitUntil([&] { return ReadAnsiFile(dir + "\\Status.txt").value_or("") == "6,0,0\r\n"; }, 10s);
  }

  // F8 (or the tray menu's "Sair"), then Yes: the program ends with its duties done.
  void CloseWithYes(bool fromTrayMenu = false) {
    if (fromTrayMenu) PostMessageA(ui.Main(), WM_COMMAND, TrayMenuCommand("Sair1"), 0);
    else ui.PressKey(VK_F8);
    HWND question = ui.WaitForDialog("Information");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(WindowDriver::ControlText(question, 0xFFFF), Cp1252("Deseja fechar o programa ?"));
    WindowDriver::ClickButton(question, IDYES);
    EXPECT_EQ(monitor->Wait(30s), 0) << monitor->Stderr();
    EXPECT_EQ(Ini("retorno"), "0");
    EXPECT_EQ(Ini("ConfigRede"), "0");
  }

  TempDir watch, out;
  std::optional<std::string> iniBefore;
  std::unique_ptr<ChildProcess> monitor;
  WindowDriver ui;
};

TEST_F(TrayProgram, WindowModeServesBetweenStartAndStopAndEndsOnAConfirmedClose) {
  UseExeMode(2);
  StartProgram();
  HWND main = ui.Main();
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
  EXPECT_EQ(Ini("retorno"), "1");
  EXPECT_EQ(Ini("ConfigRede"), "2");
  EXPECT_TRUE(WindowDriver::ControlVisible(main, IDC_LBStopped));
  EXPECT_FALSE(WindowDriver::ControlVisible(main, IDC_LbRunning));
  EXPECT_TRUE(WindowDriver::ControlVisible(main, IDC_ImgSTART));

  // The window shows one look at a time, switched control by control: wait
  // for the whole of the new one.
  auto looksRunning = [&](bool running) {
    return WindowDriver::ControlVisible(main, IDC_LbRunning) == running &&
           WindowDriver::ControlVisible(main, IDC_LBStopped) == !running &&
           WindowDriver::ControlVisible(main, IDC_ImgSTOP) == running &&
           WindowDriver::ControlVisible(main, IDC_ImgSTART) == !running;
  };
  ui.PressKey(VK_F2);
  ASSERT_TRUE(WaitUntil([&] { return looksRunning(true); }));
  EXPECT_TRUE(Served(watch.str()));
  EXPECT_NE(Journal().find("Kelunord_FI_LeituraX()"), std::string::npos) << Journal();

  ui.PressKey(VK_F3);
  ASSERT_TRUE(WaitUntil([&] { return looksRunning(false); }));
  WriteAnsiFile(watch.str() + "\\Zarovi32.cmd", "45|");
  Sleep(600);  // a dozen ticks, had the timer still run
  EXPECT_TRUE(fs::exists(watch.path() / "Zarovi32.cmd"));

  // No at the confirmation changes nothing.
  ui.PressKey(VK_F8);
  HWND question = ui.WaitForDialog("Information");
  ASSERT_NE(question, nullptr);
  WindowDriver::ClickButton(question, IDNO);
  EXPECT_TRUE(ui.WaitDialogGone("Information"));
  EXPECT_TRUE(monitor->Running());
  EXPECT_TRUE(IsWindowVisible(main));

  CloseWithYes();
  EXPECT_NE(Journal().rfind("Kelunord_FI_FechaPortaSerial()"), std::string::npos);
}

// A port nobody listens on now.
int FreeLoopbackPort() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  closesocket(s);
  return ntohs(a.sin_port);
}

// The wakes: with the window's next tick an hour away, a command file and an
// HTTP request are each answered at once.
TEST_F(TrayProgram, CommandFileAndHttpRequestWakeTheWindow) {
  const int port = FreeLoopbackPort();
  ASSERT_TRUE(WriteRaw(kSettingsPath, "HttpPort", REG_DWORD, DwordBytes(static_cast<uint32_t>(port))));
  UseExeMode(2);
  SetEnvironmentVariableA("KELUNORD_TEST_POLL_MS", "3600000");
  StartProgram();
  SetEnvironmentVariableA("KELUNORD_TEST_POLL_MS", nullptr);
  HWND main = ui.Main();
  ui.PressKey(VK_F2);
  ASSERT_TRUE(WaitUntil([&] { return WindowDriver::ControlVisible(main, IDC_LbRunning); }));

  EXPECT_TRUE(Served(watch.str()));
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(20, 0);
  auto reply = client.Post("/v1/requests", R"({"number": 45, "params": []})", "application/json");
  ASSERT_TRUE(reply) << monitor->Stderr();
  EXPECT_EQ(reply->status, 200) << reply->body;
  EXPECT_NE(Journal().find("Kelunord_FI_LeituraX()"), std::string::npos) << Journal();
  CloseWithYes();
}

TEST_F(TrayProgram, TrayModeShowsOnlyTheIconAndPutsItBackForANewTaskbar) {
  UseExeMode(1);
  StartProgram();
  HWND main = ui.Main();
  Sleep(500);
  EXPECT_FALSE(IsWindowVisible(main));

  ui.DropTrayIcon();
  ASSERT_FALSE(ui.TrayIconPresent());
  ui.AnnounceTaskbar();
  EXPECT_TRUE(WaitUntil([&] { return ui.TrayIconPresent(); }));

  // A double click on the icon shows the window; minimizing hides it again.
  PostMessageA(main, kTrayCallback, 24112000, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
  PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
  EXPECT_FALSE(IsIconic(main));

  CloseWithYes(/*fromTrayMenu=*/true);
}

TEST_F(TrayProgram, SettingsDialogKeepsAnAccentedDirectoryInTheAnsiCodePage) {
  // C:\INTEGRAÇÃO, in capitals as the field shows it, in Windows-1252.
  const std::string accented = Cp1252("C:\\INTEGRAÇÃO");
  const bool created = CreateDirectoryA(accented.c_str(), nullptr) != FALSE;
  UseWatchDirectory(accented);
  UseExeMode(2);
  SetIni("simulador", "PortaImpressora", "COM3");  // the port the dialog chooses below
  StartProgram();
  HWND main = ui.Main();
  const std::string title = Cp1252("Kelunord MONITOR - Configurações");

  ui.PressKey(VK_F5);
  HWND dialog = ui.WaitForDialog(title);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowDriver::ControlText(dialog, IDC_EdCaminho), accented);
  EXPECT_EQ(WindowDriver::ControlText(dialog, IDC_cbPorta), "COM1");
  EXPECT_FALSE(WindowDriver::Checked(dialog, IDC_cbGerarLog));
  EXPECT_TRUE(WindowDriver::Checked(dialog, IDC_rbJanela));
  WindowDriver::SetControlText(dialog, IDC_cbPorta, "COM3");
  WindowDriver::ClickButton(dialog, IDC_cbGerarLog);
  WindowDriver::ClickButton(dialog, IDC_rbRelogio);
  ASSERT_TRUE(WaitUntil([&] { return WindowDriver::Checked(dialog, IDC_rbRelogio); }));
  WindowDriver::ClickButton(dialog, IDOK);
  ASSERT_TRUE(ui.WaitDialogGone(title));
  // The flow saves once the dialog is closed; the port's INI key comes last.
  EXPECT_TRUE(WaitUntil([&] { return Ini("Porta") == "COM3"; }));

  EXPECT_EQ(RegText("Path"), accented);
  EXPECT_EQ(RegText("COM"), "COM3");
  EXPECT_EQ(RegNumber("ArqLog"), 1u);
  EXPECT_EQ(RegNumber("ExeMode"), 1u);
  EXPECT_EQ(Ini("Path"), accented);
  EXPECT_EQ(Ini("Porta"), "COM3");

  // Cancel keeps everything; the accented directory is served.
  ui.PressKey(VK_F5);
  dialog = ui.WaitForDialog(title);
  ASSERT_NE(dialog, nullptr);
  WindowDriver::SetControlText(dialog, IDC_cbPorta, "COM9");
  WindowDriver::ClickButton(dialog, IDCANCEL);
  ASSERT_TRUE(ui.WaitDialogGone(title));
  Sleep(300);
  EXPECT_EQ(RegText("COM"), "COM3");
  ui.PressKey(VK_F2);
  ASSERT_TRUE(WaitUntil([&] { return WindowDriver::ControlVisible(main, IDC_LbRunning); }));
  EXPECT_TRUE(Served(accented));

  CloseWithYes();
  for (const char* name : {"\\Status.txt", "\\Retorno.txt", "\\Zarovi32.cmd"}) DeleteFileA((accented + name).c_str());
  if (created) RemoveDirectoryA(accented.c_str());
}

TEST_F(TrayProgram, PrinterTestShowsTheResultsThenAFailureWithItsMessage) {
  UseExeMode(2);
  StartProgram();
  const std::string title = Cp1252("Informações da impressora");

  ui.PressKey(VK_F6);
  HWND dialog = ui.WaitForDialog(title);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return WindowDriver::ControlVisible(dialog, IDC_GBInformacoes); }));
  EXPECT_FALSE(WindowDriver::ControlVisible(dialog, IDC_GBAguarde));
  EXPECT_NE(WindowDriver::ControlText(dialog, IDC_LBNumeroSerie), "___");
  EXPECT_NE(WindowDriver::ControlText(dialog, IDC_lbVersaoDLL), "___");
  // The result rows: one every 23 pixels, each caption clear of its value.
  for (int row = 0; row < 7; ++row) {
    SCOPED_TRACE(row);
    RECT caption{}, value{}, next{};
    GetWindowRect(GetDlgItem(dialog, IDC_Label4 + row), &caption);
    GetWindowRect(GetDlgItem(dialog, IDC_LBNumeroSerie + row), &value);
    EXPECT_EQ(caption.top, value.top);
    EXPECT_LT(caption.right, value.left);
    if (row < 6 && GetWindowRect(GetDlgItem(dialog, IDC_Label5 + row), &next)) {
      EXPECT_EQ(next.top - caption.top, 23);
    }
  }
  WindowDriver::ClickButton(dialog, IDC_TestBtnOK);
  ASSERT_TRUE(ui.WaitDialogGone(title));
  EXPECT_EQ(Ini("retorno"), "1");

  // The printer switched off: its message, then the failure panel.
  SetIni("simulador", "Ligada", "0");
  ui.PressKey(VK_F6);
  HWND box = ui.WaitForDialog(Cp1252("Atenção"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowDriver::ControlText(box, 0xFFFF), "Impressora Desligada ou Desconectada");
  WindowDriver::ClickButton(box, IDOK);
  dialog = ui.WaitForDialog(title);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return WindowDriver::ControlVisible(dialog, IDC_GBErro); }));
  EXPECT_EQ(Ini("retorno"), "1");
  WindowDriver::ClickButton(dialog, IDC_Button2);
  ASSERT_TRUE(ui.WaitDialogGone(title));

  CloseWithYes();
}

// A double-click on START is one click: its second press lands on STOP, shown
// in START's place. Two clicks further apart start and stop.
TEST_F(TrayProgram, DoubleClickOnStartIsOneClick) {
  UseExeMode(2);
  StartProgram();
  WindowDriver::ClickStatic(ui.Main(), IDC_ImgSTART);
  WindowDriver::ClickStatic(ui.Main(), IDC_ImgSTOP);
  ASSERT_TRUE(WaitUntil([&] { return WindowDriver::ControlVisible(ui.Main(), IDC_LbRunning); }));
  Sleep(GetDoubleClickTime() + 300);
  EXPECT_TRUE(WindowDriver::ControlVisible(ui.Main(), IDC_LbRunning));
  EXPECT_TRUE(Served(watch.str()));
  WindowDriver::ClickStatic(ui.Main(), IDC_ImgSTOP);
  EXPECT_TRUE(WaitUntil([&] { return !WindowDriver::ControlVisible(ui.Main(), IDC_LbRunning); }));
  CloseWithYes();
}

// While a dialog runs, every tray menu item (and the double-click on the
// icon) brings it to the front instead of opening another inside it; the
// dialog still closes afterwards with its OK button, Esc or the title bar's X.
TEST_F(TrayProgram, TrayItemsWhileADialogRunsBringItToTheFront) {
  UseExeMode(2);
  StartProgram();
  const struct {
    int key;
    std::string title;
    const char* close;  // "ok", "esc" or "x"
    int okId;
  } dialogs[] = {
      {VK_F5, Cp1252("Kelunord MONITOR - Configurações"), "esc", IDOK},
      {VK_F6, Cp1252("Informações da impressora"), "ok", IDC_TestBtnOK},
      {VK_F4, "Sobre", "x", IDOK},
      {VK_F1, "Kelunord MONITOR - Lista de atalhos", "ok", IDOK},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.title);
    ui.PressKey(d.key);
    HWND dialog = ui.WaitForDialog(d.title);
    ASSERT_NE(dialog, nullptr);
    if (d.key == VK_F6) {
      ASSERT_TRUE(WaitUntil([&] { return WindowDriver::ControlVisible(dialog, IDC_GBInformacoes); }));
    }
    if (d.key == VK_F1) {  // the list's lines, filled from the key table
      std::vector<std::string> lines;
      for (int id = IDC_Shortcut1; id <= IDC_Shortcut8; ++id) lines.push_back(WindowDriver::ControlText(dialog, id));
      EXPECT_EQ(lines, (std::vector<std::string>{"F1 - Lista de atalhos", "F2 - Start", "F3 - Stop", "F4 - Sobre",
                                                 Cp1252("F5 - Configurações"), "F6 - Testar Impressora",
                                                 "F7 - Ajuda", "F8 - Sair"}));
    }
    for (const op::MenuItem& item : op::TrayMenuItems()) {
      if (item.action == op::Action::None) continue;
      SCOPED_TRACE(item.name);
      PostMessageA(ui.Main(), WM_COMMAND, TrayMenuCommand(item.name), 0);
      PostMessageA(ui.Main(), kTrayCallback, 0, WM_LBUTTONDBLCLK);
      // Nothing more comes up (a nested copy, the close question, the help box).
      Sleep(700);
      EXPECT_EQ(ui.DialogTitles(), std::vector<std::string>{d.title});
    }
    EXPECT_EQ(GetForegroundWindow(), dialog);
    // Brought forward, it takes the keyboard again on its default button.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, GetDlgItem(dialog, d.okId));
    const std::string close = d.close;
    if (close == "ok") WindowDriver::ClickButton(dialog, d.okId);
    else if (close == "esc") PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 1);
    else PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(ui.WaitDialogGone(d.title));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(ui.Main()) != FALSE; }));
  }
  CloseWithYes();
}

// Beside the service (a headless monitor on the same watch directory) the
// window says that the service serves it. A Start refused, by the directory
// or by a printer that is off, shows its box over the served or stopped look,
// never over Running.
TEST_F(TrayProgram, ServedOrStoppedLookWhileAStartIsRefused) {
  UseExeMode(2);
  ChildProcess service(platform::ExecutableDir() / "kelunord-monitor.com", {"--headless"});
  ASSERT_TRUE(WaitUntil([&] { return Journal().find("Kelunord_FI_AbrePortaSerial()") != std::string::npos; }, 45s))
      << service.Stderr();
  StartProgram();
  HWND main = ui.Main();
  auto looks = [&](int stateLabel) {
    for (int id : {IDC_LBStopped, IDC_LbAtendido})
      if (WindowDriver::ControlVisible(main, id) != (id == stateLabel)) return false;
    return !WindowDriver::ControlVisible(main, IDC_LbRunning) && WindowDriver::ControlVisible(main, IDC_ImgSTART) &&
           !WindowDriver::ControlVisible(main, IDC_ImgSTOP);
  };
  EXPECT_TRUE(WaitUntil([&] { return looks(IDC_LbAtendido); }));
  EXPECT_EQ(WindowDriver::ControlText(main, IDC_LbAtendido), Cp1252("Atendido pelo serviço"));

  const struct {
    const char* what;
    std::string text;
    int stateLabel;
  } refusals[] = {
      {"served", Cp1252("Outro Kelunord MONITOR já atende o diretório \"") + watch.str() + "\"", IDC_LbAtendido},
      {"printer off", Cp1252("Não foi possível abrir a porta de comunicação \"COM1\""), IDC_LBStopped},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    if (r.stateLabel == IDC_LBStopped) {
      // The service ends; the icon's double click tells, and the printer is off.
      ASSERT_TRUE(service.PostQuit());
      ASSERT_EQ(service.Wait(), 0) << service.Stderr();
      PostMessageA(main, kTrayCallback, 24112000, WM_LBUTTONDBLCLK);
      EXPECT_TRUE(WaitUntil([&] { return looks(IDC_LBStopped); }));
      SetIni("simulador", "Ligada", "0");
    }
    ui.PressKey(VK_F2);
    HWND box = ui.WaitForDialog("Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowDriver::ControlText(box, 0xFFFF), r.text);
    EXPECT_TRUE(looks(r.stateLabel));  // while the box is open
    WindowDriver::ClickButton(box, IDOK);
    ASSERT_TRUE(ui.WaitDialogGone("Error"));
    EXPECT_TRUE(looks(r.stateLabel));
  }
  CloseWithYes();
}

// The tray menu itself while a dialog runs: opened with the icon's right
// button, an item chosen with the keyboard. The dialog comes forward with the
// keyboard on its default button, so that Enter (or Space) typed then closes it.
TEST_F(TrayProgram, EnterClosesADialogThatTheTrayMenuBroughtForward) {
  UseExeMode(2);
  StartProgram();
  const struct {
    int key;
    std::string title;
    int okId;
    WORD closeKey;
  } dialogs[] = {
      {VK_F4, "Sobre", IDOK, VK_RETURN},
      {VK_F1, "Kelunord MONITOR - Lista de atalhos", IDOK, VK_SPACE},
      {VK_F5, Cp1252("Kelunord MONITOR - Configurações"), IDOK, VK_RETURN},
      {VK_F6, Cp1252("Informações da impressora"), IDC_TestBtnOK, VK_SPACE},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.title);
    ui.PressKey(d.key);
    HWND dialog = ui.WaitForDialog(d.title);
    ASSERT_NE(dialog, nullptr);
    if (d.key == VK_F6) {
      ASSERT_TRUE(WaitUntil([&] { return WindowDriver::ControlVisible(dialog, IDC_GBInformacoes); }));
    }
    ASSERT_TRUE(ui.OpenTrayMenu());
    WindowDriver::Type(VK_DOWN);  // the first item, "Configurações"
    WindowDriver::Type(VK_RETURN);
    ASSERT_TRUE(ui.WaitTrayMenuGone());
    EXPECT_EQ(ui.DialogTitles(), std::vector<std::string>{d.title});
    ASSERT_TRUE(ui.WaitKeyboardOn(dialog, d.okId));
    WindowDriver::Type(d.closeKey);
    EXPECT_TRUE(ui.WaitDialogGone(d.title));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(ui.Main()) != FALSE; }));
  }
  CloseWithYes();
}

}  // namespace
}  // namespace kelunord::testing
