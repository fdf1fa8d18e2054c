// The main window's flow: start-up in each ExeMode, Start and Stop with their
// looks, the close confirmation, the tray, minimizing, and which action each
// control, menu item and key performs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "operator/texts.h"
#include "operator_world.h"

using namespace kelunord;
using op::Action;
using kelunord::testing::Journal;
using kelunord::testing::Lines;
using kelunord::testing::operator+;
using kelunord::testing::OperatorWorld;

namespace {

const Journal kStartupKeys = Lines({"INI retorno=1", "INI ConfigRede=2", "ReloadINIFile"});
const Journal kTrayUp = Lines({"tray add Stopped [Kelunord MONITOR]", "hide"});
const Journal kStart = Lines({"look Running", "tray Running [Kelunord MONITOR - Running]", "AbrePortaSerial"});
const Journal kStop = Lines({"look Stopped", "tray Stopped [Kelunord MONITOR - Stopped]", "FechaPortaSerial"});
const Journal kPortMessage = Lines({"box error [Error] Não foi possível abrir a porta de comunicação \"COM4\""});
// Stopped here while another monitor (the service) serves the watch directory.
const Journal kServed = Lines({"look Served", "tray Served [Kelunord MONITOR - Atendido pelo serviço]"});

struct StartupCase {
  const char* name;
  int exeMode;
  bool autoStart;
  int portResult;
  bool tray;
  const char* refusedIni;
  Journal expected;
  bool running;
};

class Startup : public ::testing::TestWithParam<StartupCase> {};

TEST_P(Startup, RunsItsStepsInOrder) {
  const StartupCase& c = GetParam();
  OperatorWorld w;
  w.stored.AutoStart = c.autoStart;
  w.stored.ExeMode = c.exeMode;
  w.stored.COM = "COM4";
  w.trayAvailable = c.tray;
  if (*c.refusedIni) w.refusedIni = {c.refusedIni};
  w.driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = c.portResult;
  w.flow.FormCreate();
  EXPECT_EQ(w.journal, c.expected);
  EXPECT_EQ(w.flow.Running(), c.running);
  EXPECT_EQ(w.flow.Status().ExeMode, c.exeMode);
}

const Journal kCentre = Lines({"centre"});

INSTANTIATE_TEST_SUITE_P(
    EachMode, Startup,
    ::testing::Values(
        StartupCase{"TrayOnly", 1, false, 1, true, "", kCentre + kStartupKeys + kTrayUp, false},
        StartupCase{"Window", 2, false, 1, true, "", kCentre + kStartupKeys + kTrayUp + Lines({"show"}), false},
        StartupCase{"OtherModeActsAsWindow", 7, false, 1, true, "", kCentre + kStartupKeys + kTrayUp + Lines({"show"}),
                    false},
        StartupCase{"TrayOnlyAutoStart", 1, true, 1, true, "", kCentre + kStartupKeys + kTrayUp + kStart, true},
        StartupCase{"WindowAutoStart", 2, true, 1, true, "",
                    kCentre + kStartupKeys + kTrayUp + kStart + Lines({"show"}), true},
        // The port message comes while the window is still hidden, over its centred place.
        StartupCase{"TrayOnlyAutoStartPortFails", 1, true, -5, true, "",
                    kCentre + kStartupKeys + kTrayUp + kStart + kStop + kPortMessage, false},
        // Without a notification area the window takes the icon's place.
        StartupCase{"TrayOnlyWithoutATray", 1, false, 1, false, "", kCentre + kStartupKeys + kTrayUp + Lines({"show"}),
                    false},
        // A refused INI write skips the rest and shows the window whatever the mode.
        StartupCase{"IniRefused", 1, true, 1, true, "ConfigRede",
                    kCentre + Lines({"INI retorno=1", "box error [Kelunord MONITOR] Acesso negado ao gravar ConfigRede",
                                     "show"}),
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunControl, StartAndStopSwitchLooksAndPort) {
  OperatorWorld w;
  w.stored.COM = "COM4";
  w.Up(2, false);
  w.flow.Perform(Action::Start);
  EXPECT_TRUE(w.flow.Running());
  w.flow.Perform(Action::Start);  // Start while running opens the port again
  w.flow.Perform(Action::Stop);
  EXPECT_FALSE(w.flow.Running());
  w.flow.Perform(Action::Stop);  // Stop while stopped closes the port again
  w.driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = 0;
  w.flow.Perform(Action::Start);  // the running look comes before the port; a failure returns to Stopped
  EXPECT_FALSE(w.flow.Running());
  EXPECT_EQ(w.journal, kStart + kStart + kStop + kStop + kStart + kStop + kPortMessage);
}

// An HTTP interface that does not start (its port in use) is said once the
// window and the tray icon are up, whatever the mode; the files are served.
TEST(Startup, AnHttpInterfaceThatDoesNotStartIsSaidInTheWindow) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    OperatorWorld w;
    w.stored.AutoStart = true;
    w.stored.ExeMode = mode;
    w.httpRefusal = "não foi possível escutar em 127.0.0.1:8080: a porta 8080 já está em uso por nginx (PID 7)";
    w.flow.FormCreate();
    EXPECT_EQ(w.journal, kCentre + kStartupKeys + kTrayUp + kStart +
                             Lines({"show", "box error [Error] Interface HTTP não iniciada: não foi possível escutar em "
                                            "127.0.0.1:8080: a porta 8080 já está em uso por nginx (PID 7).\n\nOs "
                                            "arquivos de comando são atendidos mesmo assim."}));
    EXPECT_TRUE(w.flow.Running());
  }
  // A second monitor on the same directory: that is what is said, not the port.
  OperatorWorld first, second;
  first.Up(2, true);
  second.stored.Path = first.stored.Path;
  second.httpRefusal = "não foi possível escutar em 127.0.0.1:8080: a porta 8080 já está em uso";
  second.stored.ExeMode = 2;
  second.journal.clear();
  second.flow.FormCreate();
  const Journal said{"show", "box error [Error] Outro Kelunord MONITOR já atende o diretório \"" + first.stored.Path + "\""};
  EXPECT_EQ(second.journal, kCentre + kStartupKeys + kTrayUp + kServed + said);
}

// A watch directory that is not there is made at Start where its parent
// folder is, and said; where it cannot be made, Start is refused with a
// message that names it, as a port that does not open is.
TEST(RunControl, AMissingWatchDirectoryIsMadeOrRefusedAndSaid) {
  OperatorWorld w;
  const std::string made = w.stored.Path + "/pdv", parentless = w.stored.Path + "/loja/pdv";
  w.stored.Path = made;
  w.Up(2, false);
  w.flow.Perform(Action::Start);
  EXPECT_TRUE(w.flow.Running());
  EXPECT_TRUE(std::filesystem::is_directory(made));
  EXPECT_EQ(w.journal, kStart + Journal{"box information [Information] O diretório monitorado não existia e foi "
                                        "criado: \"" + made + "\" (" + made + ")."});
  w.flow.Perform(Action::Stop);
  w.flow.Status().Path = parentless;
  w.journal.clear();
  w.flow.Perform(Action::Start);
  EXPECT_FALSE(w.flow.Running());
  EXPECT_FALSE(std::filesystem::exists(parentless));
  EXPECT_EQ(w.journal, Lines({"look Running", "tray Running [Kelunord MONITOR - Running]"}) + kStop +
                           Journal{"box error [Error] Não existe o diretório monitorado \"" + parentless + "\" (" +
                                   parentless + "): nem a pasta onde ele ficaria existe.\n\nCrie-o, ou escolha "
                                   "outro diretório em Configurações, e clique em Start."});
}

// Whatever refuses a Start, its box is shown over the stopped look: the
// bridge stopped (no job cycle while the box is open, also after a Start
// while running), the window and the tray no longer saying Running.
TEST(RunControl, ARefusedStartIsStoppedBeforeItsBox) {
  const Journal stopped = Lines({"look Stopped", "tray Stopped [Kelunord MONITOR - Stopped]"});
  struct Row {
    const char* name;
    bool runningBefore;
    std::function<void(OperatorWorld&, OperatorWorld& other)> refuse;
    Journal looksInBox;  // the last look and tray state before the box
  };
  auto portFails = [](OperatorWorld& w, OperatorWorld&) {
    w.driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = 0;
  };
  const Row rows[] = {
      {"port", false, portFails, stopped},
      {"port, Start while running", true, portFails, stopped},
      {"missing directory", false,
       [](OperatorWorld& w, OperatorWorld&) { w.flow.Status().Path += "/loja/pdv"; }, stopped},
      {"another monitor", false,
       [](OperatorWorld& w, OperatorWorld& other) {
         other.Up(2, true);
         w.flow.Status().Path = other.stored.Path;
       },
       kServed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OperatorWorld other, w;  // the recording driver is the last world's: w's
    w.Up(2, row.runningBefore);
    row.refuse(w, other);
    bool runningInBox = true;
    Journal looksInBox;
    w.whileBox = [&] {
      runningInBox = w.flow.Running();
      for (const std::string& line : w.journal)
        if (line.rfind("look ", 0) == 0 || line.rfind("tray ", 0) == 0) looksInBox.push_back(line);
    };
    w.flow.Perform(Action::Start);
    EXPECT_FALSE(runningInBox);
    ASSERT_GE(looksInBox.size(), 2u);
    EXPECT_EQ((Journal(looksInBox.end() - 2, looksInBox.end())), row.looksInBox);
    EXPECT_FALSE(w.flow.Running());
  }
}

// Beside another monitor (the service) on the same watch directory the window
// and the tray say that it serves it, in place of a plain Stopped: from the
// start-up on, after a refused Start (before its box), and again at a click on
// the tray icon once the other monitor came or went.
TEST(RunControl, DirectoryServedByAnotherMonitor) {
  OperatorWorld service, tray;
  service.Up(2, true);
  tray.stored.Path = service.stored.Path;
  tray.stored.ExeMode = 1;
  tray.journal.clear();  // the recording driver is the last world's: the service's calls came here
  tray.flow.FormCreate();
  EXPECT_EQ(tray.journal, kCentre + kStartupKeys + kTrayUp + kServed);

  tray.journal.clear();
  tray.flow.Perform(Action::Start);  // refused like a port that does not open; the port is never opened
  EXPECT_FALSE(tray.flow.Running());
  EXPECT_EQ(tray.journal, Lines({"look Running", "tray Running [Kelunord MONITOR - Running]"}) + kStop + kServed +
                              Journal{"box error [Error] Outro Kelunord MONITOR já atende o diretório \"" +
                                      service.stored.Path + "\""});

  service.flow.Perform(Action::Stop);  // the directory is let go
  tray.journal.clear();
  tray.flow.TrayMouse(op::TrayMouseEvent::RightButtonDown);
  EXPECT_EQ(tray.journal, Lines({"look Stopped", "tray Stopped [Kelunord MONITOR - Stopped]", "tray menu"}));
  tray.journal.clear();
  tray.flow.Perform(Action::Start);
  EXPECT_TRUE(tray.flow.Running());
  EXPECT_EQ(tray.journal, kStart);
  tray.journal.clear();
  tray.flow.TrayMouse(op::TrayMouseEvent::RightButtonDown);  // running: the directory is its own
  EXPECT_EQ(tray.journal, Lines({"tray menu"}));
  tray.flow.Perform(Action::Stop);
  service.flow.Perform(Action::Start);  // the service again
  EXPECT_TRUE(service.flow.Running());
  tray.journal.clear();
  tray.flow.TrayMouse(op::TrayMouseEvent::LeftDoubleClick);
  EXPECT_EQ(tray.journal, kServed + Lines({"restore"}));

  // With AutoStart the refusal comes at start-up, over the served look.
  OperatorWorld autoStart;
  autoStart.stored.Path = service.stored.Path;
  autoStart.stored.AutoStart = true;
  autoStart.stored.ExeMode = 2;
  autoStart.flow.FormCreate();
  const Journal refused{
      "box error [Error] Outro Kelunord MONITOR já atende o diretório \"" + service.stored.Path + "\"", "show"};
  EXPECT_EQ(autoStart.journal,
            kCentre + kStartupKeys + kTrayUp + Lines({"look Running", "tray Running [Kelunord MONITOR - Running]"}) +
                kStop + kServed + refused);
}

struct CloseCase {
  const char* name;
  bool yes;
  const char* refusedIni;
  Journal expected;
  bool closes;
};

class Close : public ::testing::TestWithParam<CloseCase> {};

TEST_P(Close, AsksThenDoesItsDuties) {
  const CloseCase& c = GetParam();
  OperatorWorld w;
  w.Up(1, true);
  if (*c.refusedIni) w.refusedIni = {c.refusedIni};
  w.answers = {c.yes ? op::MessageAnswer::Yes : op::MessageAnswer::No};
  EXPECT_EQ(w.flow.FormClose(), c.closes);
  EXPECT_EQ(w.journal, Lines({"box information yes/no [Information] Deseja fechar o programa ?"}) + c.expected);
  // No job cycle after the port is closed; "No" leaves the bridge running.
  EXPECT_EQ(w.flow.Running(), !c.closes);
  if (c.closes) {
    EXPECT_TRUE(w.flow.FormClose());  // confirmed once: the close goes ahead
  }
}

INSTANTIATE_TEST_SUITE_P(
    YesOrNo, Close,
    ::testing::Values(CloseCase{"No", false, "", {}, false},
                      CloseCase{"Yes", true, "", Lines({"FechaPortaSerial", "INI retorno=0", "INI ConfigRede=0", "end"}),
                                true},
                      // The operator asked to end: a refused write is shown and the program ends all the same.
                      CloseCase{"YesWithRefusedIni", true, "retorno",
                                Lines({"FechaPortaSerial", "box error [Kelunord MONITOR] Acesso negado ao gravar retorno",
                                       "end"}),
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each action, whichever control, menu item or key performs it.
TEST(Perform, EachActionDoesItsPart) {
  struct Row {
    Action action;
    Journal expected;
  };
  const Row rows[] = {
      {Action::ShortcutList, Lines({"shortcuts"})},
      {Action::About, Lines({"about"})},
      {Action::Help, Lines({"help topic UTIL_DRIVER_REMOTO", "help keyword Como Utilizar o Kelunord MONITOR"})},
      {Action::Start, kStart},
      {Action::Stop, kStop},
      {Action::Settings, kStop + Lines({"fill", "settings dialog"})},
      {Action::PrinterTest, kStop + Lines({"printer test"})},
      {Action::Close, Lines({"close window", "box information yes/no [Information] Deseja fechar o programa ?"})},
      {Action::None, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.action));
    OperatorWorld w;
    w.Up(2, false);
    w.flow.Perform(row.action);
    EXPECT_EQ(w.journal, row.expected);
  }
}

// The about box and the shortcut list leave a running bridge running.
TEST(Perform, SmallDialogsKeepTheBridgeRunning) {
  for (Action action : {Action::About, Action::ShortcutList}) {
    OperatorWorld w;
    w.Up(2, true);
    bool runningInside = false;
    w.about.whileOpen = w.shortcuts.whileOpen = [&] { runningInside = w.flow.Running(); };
    w.flow.Perform(action);
    EXPECT_TRUE(runningInside && w.flow.Running());
  }
}

// While a dialog or message box of the flow is open (its own loop runs, the
// tray menu and the keys still arrive), every action and a double click on
// the tray icon bring it forward; nothing opens over it.
TEST(Perform, AnOpenDialogComesForwardInstead) {
  struct Opener {
    const char* name;
    std::function<void(OperatorWorld&, std::function<void()>)> open;
  };
  const Opener openers[] = {
      {"about", [](OperatorWorld& w, std::function<void()> act) { w.about.whileOpen = act; w.flow.Perform(Action::About); }},
      {"shortcuts", [](OperatorWorld& w, std::function<void()> act) {
         w.shortcuts.whileOpen = act;
         w.flow.Perform(Action::ShortcutList);
       }},
      {"settings", [](OperatorWorld& w, std::function<void()> act) {
         w.settingsDialog.operatorActs = [act](auto&) { act(); return false; };
         w.flow.Perform(Action::Settings);
       }},
      {"printer test", [](OperatorWorld& w, std::function<void()> act) {
         w.printerTest.whileOpen = act;
         w.flow.Perform(Action::PrinterTest);
       }},
      {"close question", [](OperatorWorld& w, std::function<void()> act) { w.whileBox = act; w.flow.Perform(Action::Close); }},
  };
  const Action actions[] = {Action::ShortcutList, Action::Start, Action::Stop,        Action::About,
                            Action::Settings,     Action::PrinterTest, Action::Help, Action::Close};
  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.name);
    OperatorWorld w;
    w.Up(2, false);
    Journal inside;
    bool acted = false;
    opener.open(w, [&] {
      if (std::exchange(acted, true)) return;  // once, in the first opening
      const size_t from = w.journal.size();
      for (Action a : actions) w.flow.Perform(a);
      w.flow.TrayMouse(op::TrayMouseEvent::LeftDoubleClick);
      inside.assign(w.journal.begin() + static_cast<std::ptrdiff_t>(from), w.journal.end());
    });
    EXPECT_EQ(inside, Journal(std::size(actions) + 1, "modal to front"));
    EXPECT_FALSE(w.flow.ModalOpen());
    w.journal.clear();
    w.flow.Perform(Action::About);  // closed: the actions act again
    EXPECT_EQ(w.journal, Lines({"about"}));
  }
}

TEST(Menus, KeysAndTrayMenuReachEveryAction) {
  std::set<Action> byKey, byTray;
  int key = 0;
  for (const op::ShortcutKey& k : op::ShortcutKeys()) {
    EXPECT_EQ(k.functionKey, ++key);
    byKey.insert(k.action);
  }
  EXPECT_EQ(key, 8);
  EXPECT_EQ(byKey.size(), 8u);  // F1 to F8, each its own action; F1 the shortcut list, never the help
  EXPECT_EQ(op::ShortcutKeys()[0].action, Action::ShortcutList);
  for (const op::MenuItem& item : op::TrayMenuItems()) byTray.insert(item.action);
  EXPECT_EQ(byTray, (std::set<Action>{Action::Settings, Action::PrinterTest, Action::Help, Action::About,
                                      Action::None, Action::Close}));
}

TEST(Links, CaptionsAreTheAddresses) {
  OperatorWorld w;
  w.Up(2, false);
  w.flow.OpenSite("https://outra.example/x");
  EXPECT_EQ(w.journal, Lines({"open https://outra.example/x"}));
  EXPECT_EQ(op::MailLink(" suporte@kelunord.example"), "mailto: suporte@kelunord.example");
}

struct TrayCase {
  const char* name;
  int exeMode;
  bool trayAtStart;
  Journal appeared;     // when a notification area comes up
  bool hidesOnMinimize; // afterwards
};

class Tray : public ::testing::TestWithParam<TrayCase> {};

TEST_P(Tray, MouseAppearanceAndMinimize) {
  const TrayCase& c = GetParam();
  OperatorWorld w;
  w.trayAvailable = c.trayAtStart;
  w.Up(c.exeMode, false);
  w.flow.TrayMouse(op::TrayMouseEvent::Other);
  w.flow.TrayMouse(op::TrayMouseEvent::RightButtonDown);
  w.flow.TrayMouse(op::TrayMouseEvent::LeftDoubleClick);
  EXPECT_EQ(w.journal, Lines({"tray menu", "restore"}));
  EXPECT_EQ(w.flow.HidesOnMinimize(), c.exeMode == 1 && c.trayAtStart);
  w.journal.clear();
  w.trayAvailable = true;
  w.flow.NotificationAreaAppeared();
  EXPECT_EQ(w.journal, c.appeared);
  EXPECT_EQ(w.flow.HidesOnMinimize(), c.hidesOnMinimize);
  w.journal.clear();
  w.flow.FormDestroy();
  EXPECT_EQ(w.journal, Lines({"tray remove"}));
}

const Journal kReAdded = Lines({"tray add Stopped [Kelunord MONITOR]"});

INSTANTIATE_TEST_SUITE_P(
    Modes, Tray,
    ::testing::Values(
        // A notification area that comes up late (the login race) takes the tray-only window.
        TrayCase{"TrayOnlyLateTray", 1, false, kReAdded + Lines({"hide"}), true},
        TrayCase{"WindowLateTray", 2, false, kReAdded, false},
        // A restarted taskbar gets the icon back; the window is left as it is.
        TrayCase{"TrayOnlyTaskbarRestarted", 1, true, kReAdded, true},
        TrayCase{"OtherModeMinimizes", 5, true, kReAdded, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayIcon, RestartedTaskbarKeepsTheLook) {
  OperatorWorld w;
  w.Up(1, true);
  w.flow.NotificationAreaAppeared();
  EXPECT_EQ(w.journal, Lines({"tray add Running [Kelunord MONITOR - Running]"}));
}

}  // namespace
