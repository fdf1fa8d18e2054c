// What the window does when it must not serve: settings refused at start-up
// are said in a box and in the activity log, and nothing that needs them runs.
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

}  // namespace
