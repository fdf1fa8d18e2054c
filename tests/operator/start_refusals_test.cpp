// What the window does when it must not serve, or cannot: settings refused at
// start-up are said in a box and in the activity log, and nothing that needs
// them runs; a Start that fails is logged in the words of its box.
#include <gtest/gtest.h>

#include "operator_world.h"

using namespace kelunord;
using op::Action;
using kelunord::testing::Journal;
using kelunord::testing::Lines;
using kelunord::testing::operator+;
using kelunord::testing::OperatorWorld;

namespace {

TEST(RefusedSettings, AreSaidAtStartUpAndNothingThatNeedsThemRuns) {
  const settings::SettingsRefused refusals[] = {
      {settings::SettingsRefused::Cause::Unreadable,
       "Não foi possível ler as configurações: /p/system.reg, linha 5: ... Corrija essa linha e inicie o monitor de "
       "novo."},
      {settings::SettingsRefused::Cause::OutOfRange,
       "Configuração fora do permitido em /p/system.reg: ExeMode=9 (esperado 1 ou 2). ...",
       {"ExeMode"}},
  };
  for (const settings::SettingsRefused& refusal : refusals) {
    SCOPED_TRACE(refusal.what());
    OperatorWorld w;
    w.stored.AutoStart = true;  // as the defaults could never say, and serving on them is what must not happen
    w.stored.ArqLog = false;
    w.refusal = refusal;
    const std::string box = std::string("box error [Error] ") + refusal.what();
    w.flow.FormCreate();
    // No driver INI keys, no tray icon, no Start: the window, on screen, says why.
    EXPECT_EQ(w.journal, (Journal{"centre", box, "show"}));
    EXPECT_FALSE(w.flow.Running());
    // Logged whatever ArqLog held: it is among what was refused.
    EXPECT_EQ(w.LogText(), std::string(refusal.what()) + "\r\n");
    for (Action action : {Action::Start, Action::Settings, Action::PrinterTest}) {
      SCOPED_TRACE(static_cast<int>(action));
      w.journal.clear();
      w.flow.Perform(action);
      EXPECT_EQ(w.journal, (Journal{box}));
      EXPECT_FALSE(w.flow.Running());
    }
  }
}

// The box's words go to the log as one line, with ArqLog on only.
TEST(StartFailures, AreLoggedInTheWordsOfTheirBox) {
  for (bool arqLog : {true, false}) {
    SCOPED_TRACE(arqLog ? "ArqLog on" : "ArqLog off");
    OperatorWorld w;
    w.stored.COM = "COM4";
    w.stored.ArqLog = arqLog;
    w.Up(2, false);
    w.driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = -6;  // the printer off
    w.flow.Perform(Action::Start);
    EXPECT_FALSE(w.flow.Running());
    OperatorWorld other;  // its driver answers the calls from now on
    other.stored.Path = w.stored.Path;
    other.Up(2, true);  // serves the directory now
    w.flow.Perform(Action::Start);
    EXPECT_FALSE(w.flow.Running());
    EXPECT_EQ(w.LogText(), arqLog ? "Não foi possível abrir a porta de comunicação \"COM4\"\r\n"
                                    "Outro Kelunord MONITOR já atende o diretório \"" + w.stored.Path + "\"\r\n"
                                  : "");
  }
}

}  // namespace
