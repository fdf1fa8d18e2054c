// The settings flow: filled from the record, copied back and applied on OK,
// nothing on Cancel, a failure that stops the flow with its text and leaves
// the bridge stopped, and the restart only when the bridge ran before.
#include <gtest/gtest.h>

#include "operator/settings_view.h"
#include "operator_world.h"

using namespace kelunord;
using kelunord::testing::Journal;
using kelunord::testing::Lines;
using kelunord::testing::operator+;
using kelunord::testing::OperatorWorld;

namespace {

const Journal kStop = Lines({"look Stopped", "tray Stopped [Kelunord MONITOR - Stopped]", "FechaPortaSerial"});
const Journal kStart = Lines({"look Running", "tray Running [Kelunord MONITOR - Running]", "AbrePortaSerial"});
const Journal kOpened = kStop + Lines({"fill", "settings dialog"});
// What OK applies, with the world's watch directory for "<path>".
Journal WithPath(Journal lines, const std::string& path) {
  for (std::string& line : lines)
    if (size_t at = line.find("<path>"); at != std::string::npos) line.replace(at, 6, path);
  return lines;
}
const char* const kSave = "SAVE COM=COM5 Path=<path> ExeMode=2 AutoStart=0 ArqLog=0 Run=0";

struct FlowCase {
  const char* name;
  bool wasRunning;
  bool ok;
  const char* refused;  // "save", an INI key, or ""
  int restartResult;
  Journal afterDialog;
  bool runningAfter;
};

class SettingsFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(SettingsFlow, StopsAppliesAndRestartsOnlyWhenItRan) {
  const FlowCase& c = GetParam();
  OperatorWorld w;
  w.Up(2, c.wasRunning);
  if (std::string(c.refused) == "save") w.refuseSave = true;
  else if (*c.refused) w.refusedIni = {c.refused};
  bool stoppedInside = false;
  w.settingsDialog.operatorActs = [&](kelunord::testing::RecordingSettingsDialog& d) {
    stoppedInside = !w.flow.Running();
    d.controls.cbPorta = "COM5";
    w.driver.results[driver::DriverFnId::Kelunord_FI_AbrePortaSerial] = c.restartResult;
    return c.ok;
  };
  w.flow.Perform(op::Action::Settings);
  EXPECT_TRUE(stoppedInside);
  EXPECT_EQ(w.journal, kOpened + WithPath(c.afterDialog, w.watch.str()));
  EXPECT_EQ(w.flow.Running(), c.runningAfter);
  // OK copies the dialog into the record, also when applying it failed later.
  EXPECT_EQ(w.flow.Status().COM, c.ok ? "COM5" : "COM1");
}

const Journal kApplied = Lines({kSave, "INI Path=<path>", "INI Porta=COM5", "ReloadINIFile"});

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFlow,
    ::testing::Values(
        FlowCase{"StoppedOk", false, true, "", 1, kApplied, false},
        FlowCase{"RunningOk", true, true, "", 1, kApplied + kStart, true},
        FlowCase{"StoppedCancel", false, false, "", 1, {}, false},
        FlowCase{"RunningCancel", true, false, "", 1, kStart, true},
        // The restart after OK opens the port anew; a failure names the new port.
        FlowCase{"RunningOkRestartFails", true, true, "", -5, kApplied + kStart + kStop +
                     Lines({"box error [Error] Não foi possível abrir a porta de comunicação \"COM5\""}),
                 false},
        // A failure stops the flow: its text, no reload, no restart.
        FlowCase{"SaveRefused", true, true, "save", 1,
                 Lines({"box error [Kelunord MONITOR] Registro protegido contra gravação"}), false},
        FlowCase{"IniPathRefused", true, true, "Path", 1,
                 Lines({kSave, "box error [Kelunord MONITOR] Acesso negado ao gravar Path"}), false},
        FlowCase{"IniPortaRefused", true, true, "Porta", 1,
                 Lines({kSave, "INI Path=<path>", "box error [Kelunord MONITOR] Acesso negado ao gravar Porta"}), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Beside another monitor that serves the watch directory (the service), a
// confirmed dialog saves, and says that the other monitor uses the settings
// only once restarted; the window itself serves nothing meanwhile.
TEST(SettingsFlow, SavedBesideAServingMonitorSaysItAppliesAfterARestart) {
  OperatorWorld service, w;
  service.Up(2, true);
  w.stored.Path = service.stored.Path;
  w.Up(2, false);
  w.settingsDialog.operatorActs = [](kelunord::testing::RecordingSettingsDialog& d) {
    d.controls.cbPorta = "COM5";
    return true;
  };
  w.flow.Perform(op::Action::Settings);
  // The window shows the directory served by the other monitor from its start on.
  const Journal served = Lines({"look Served", "tray Served [Kelunord MONITOR - Atendido pelo serviço]"});
  EXPECT_EQ(w.journal, kStop + served + Lines({"fill", "settings dialog"}) + WithPath(kApplied, service.stored.Path) +
                           Journal{"box information [Information] Configurações salvas. O Kelunord MONITOR que já "
                                   "atende o diretório \"" + service.stored.Path +
                                   "\" só passa a usá-las depois de reiniciado."});
  EXPECT_FALSE(w.flow.Running());
  EXPECT_TRUE(service.flow.Running());
}

TEST(SettingsControls, FilledFromTheRecordAndCopiedBack) {
  struct Row {
    settings::TStatus record;
    bool relogio;
    int exeModeBack;
  };
  const Row rows[] = {
      {{true, true, true, 1, "D:\\Loja", "COM3"}, true, 1},
      {{false, false, false, 2, "C:\\", "COM1"}, false, 2},
      {{false, true, false, 7, "C:\\x", "porta livre"}, false, 2},  // another mode shows "Janela" and stores 2
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.record.ExeMode);
    const op::SettingsControls c = op::ControlsFrom(row.record);
    EXPECT_EQ(c.CBInicializa, row.record.RunAtStartup);
    EXPECT_EQ(c.cbAutoExecutar, row.record.AutoStart);
    EXPECT_EQ(c.cbGerarLog, row.record.ArqLog);
    EXPECT_EQ(c.EdCaminho, row.record.Path);
    EXPECT_EQ(c.cbPorta, row.record.COM);
    EXPECT_EQ(c.rbRelogio, row.relogio);
    settings::TStatus back;
    op::CopyBack(c, back);
    EXPECT_EQ(back.ExeMode, row.exeModeBack);
    EXPECT_EQ(back.Path, row.record.Path);
    EXPECT_EQ(back.COM, row.record.COM);
    EXPECT_EQ(back.RunAtStartup, row.record.RunAtStartup);
    EXPECT_EQ(back.AutoStart, row.record.AutoStart);
    EXPECT_EQ(back.ArqLog, row.record.ArqLog);
  }
}

TEST(SettingsControls, FolderBrowserSetsTheFieldOrKeepsIt) {
  OperatorWorld w;
  w.settingsDialog.controls.EdCaminho = "C:\\";
  w.settingsDialog.folderAnswer = std::nullopt;
  op::SBDiretorioClick(w.settingsDialog);
  EXPECT_EQ(w.settingsDialog.controls.EdCaminho, "C:\\");
  w.settingsDialog.folderAnswer = "C:\\INTEGRAÇÃO";
  op::SBDiretorioClick(w.settingsDialog);
  EXPECT_EQ(w.settingsDialog.controls.EdCaminho, "C:\\INTEGRAÇÃO");
  EXPECT_EQ(w.journal, Journal(2, "folder browser [Selecione o Diretório] at C:\\"));
}

}  // namespace
