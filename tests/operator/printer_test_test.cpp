// The printer test: the run and its two restore orders, the message of each
// result code, the panels, and the test flow around it in the main window.
#include <gtest/gtest.h>

#include <algorithm>

#include "operator/printer_test.h"
#include "operator/result_messages.h"
#include "operator_world.h"

using namespace kelunord;
using driver::DriverFnId;
using kelunord::testing::Journal;
using kelunord::testing::Lines;
using kelunord::testing::operator+;

namespace {

// Writes the dialog's calls into the journal that also takes the driver calls and INI writes, so
// one comparison covers the order of all three. It holds a reference, so the journal must outlive
// it.
class RecordingTestDialog : public op::PrinterTestView {
 public:
  explicit RecordingTestDialog(Journal& journal) : journal_(journal) {}
  op::MessageAnswer ShowMessage(const op::Message& m) override {
    journal_.push_back(std::string("box ") + (m.kind == op::MessageKind::Error ? "error" : "information") + " [" +
                       m.title + "] " + m.text);
    return op::MessageAnswer::Ok;
  }
  void BringToFront(op::TestPanel panel) override {
    // Indexed by the enum's number, so the names must stay in the order of the TestPanel
    // enumerators.
    static const char* const kNames[] = {"panel Aguarde", "panel Erro", "panel Informacoes"};
    journal_.push_back(kNames[static_cast<int>(panel)]);
  }
  void ShowValue(op::TestValue value, const std::string& text) override {
    // Same rule as for the panels: one name for each TestValue, in enumerator order. A new value
    // without a name here would read past the array.
    static const char* const kNames[] = {"NumeroSerie", "Firmware", "Caixa", "Data", "Hora", "Loja", "VersaoDLL"};
    journal_.push_back(std::string(kNames[static_cast<int>(value)]) + "=" + text);
  }
  void CloseDialog() override { journal_.push_back("close"); }

 private:
  Journal& journal_;
};

// The printer test flow without the main window around it. The members are declared in the order
// they depend on each other: the view needs the journal, and the flow takes the driver and the
// view, so flow stays last.
struct TestWorld {
  kelunord::testing::RecordingDriver driver;
  Journal journal;
  std::set<std::string> refused;  // "key=value" INI writes that fail
  RecordingTestDialog view{journal};
  op::PrinterTestFlow flow{driver.Api(),
                           [this](const std::string& section, const std::string& key, const std::string& value) {
                             if (section != "sistema") throw std::logic_error("section " + section);
                             // Thrown before the journal line is added, so a refused write leaves
                             // no trace of its own. Matching key and value together lets a test
                             // refuse "retorno=0" and still accept "retorno=1".
                             if (refused.count(key + "=" + value)) throw std::runtime_error("Acesso negado");
                             journal.push_back("INI " + key + "=" + value);
                           },
                           view};
  TestWorld() {
    driver.onCall = [this](DriverFnId id) {
      const std::string name(driver::kDriverFunctions[static_cast<size_t>(id)].name);
      journal.push_back(name.substr(name.find("FI_") + 3));
    };
    driver.outputs[DriverFnId::Kelunord_FI_NumeroSerie] = {"KL0123456789ABCDEF01"};
    driver.outputs[DriverFnId::Kelunord_FI_VersaoFirmware] = {"0110"};
    driver.outputs[DriverFnId::Kelunord_FI_NumeroCaixa] = {"0003"};
    // One driver call fills two outputs, the date and then the time, which is why kQueries has a
    // single DataHoraImpressora followed by two values.
    driver.outputs[DriverFnId::Kelunord_FI_DataHoraImpressora] = {"141226", "093015"};
    driver.outputs[DriverFnId::Kelunord_FI_NumeroLoja] = {"0007"};
    // The length is given because the text holds a zero byte: 4 characters, the zero and 4 more
    // make 9. Without it the string would end at "2.15" and the cut would go untested.
    driver.outputs[DriverFnId::Kelunord_FI_VersaoDll] = {std::string("2.15\0lixo", 9)};  // shown up to its zero
  }
};

const Journal kOpening = Lines({"panel Aguarde", "INI retorno=0", "ReloadINIFile", "AbrePortaSerial"});
// A value is shown as soon as its query returns, before the next query is made. A failure halfway
// therefore leaves the earlier values on display.
const Journal kQueries = Lines({"NumeroSerie", "NumeroSerie=KL0123456789ABCDEF01", "VersaoFirmware", "Firmware=0110",
                                "NumeroCaixa", "Caixa=0003", "DataHoraImpressora", "Data=141226", "Hora=093015",
                                "NumeroLoja", "Loja=0007", "VersaoDll", "VersaoDLL=2.15"});
// Success closes the port before the key goes back; failure the other way round.
const Journal kSuccessEnd = Lines({"FechaPortaSerial", "INI retorno=1", "ReloadINIFile", "panel Informacoes"});
const Journal kFailureEnd = Lines({"INI retorno=1", "FechaPortaSerial", "ReloadINIFile", "panel Erro"});

TEST(PrinterTest, SuccessfulRunShowsEveryValue) {
  TestWorld w;
  w.flow.FormActivate();
  EXPECT_EQ(w.journal, kOpening + kQueries + kSuccessEnd);
}

// Every result code at the port's opening: its message, if it has one, then
// the failure path.
TEST(PrinterTest, EachResultCodeAtTheFirstStep) {
  // The range runs past both ends of the codes that have a message. 1 is left out because it means
  // success, and the run would not take the failure path.
  for (int32_t code = -30; code <= 3; ++code) {
    if (code == 1) continue;
    SCOPED_TRACE(code);
    TestWorld w;
    w.driver.results[DriverFnId::Kelunord_FI_AbrePortaSerial] = code;
    w.flow.RunPrinterTest();
    Journal message;
    if (const op::ResultMessage* m = op::FindResultMessage(code))
      message.push_back(std::string("box ") + (m->kind == op::MessageKind::Error ? "error" : "information") + " [" +
                        m->caption + "] " + m->text);
    // Checks which codes have a message apart from the table, since the expected box above is
    // itself looked up there. Messages exist for 0 to -8 and -18 to -23; -17, for example, fails
    // silently, and so do 2 and 3.
    EXPECT_EQ(message.empty(), (code >= -17 && code <= -9) || code < -23 || code > 0);
    EXPECT_EQ(w.journal, kOpening + message + kFailureEnd);
  }
}

TEST(PrinterTest, MessagesOfTheCommonCodes) {
  // These texts are written out in full, so a changed wording in the table fails here, while the
  // loop over all codes would follow the change.
  const std::pair<int32_t, const char*> rows[] = {
      {0, "box error [Erro] Erro de Comunicação !"},
      {-5, "box error [Erro] Erro ao Abrir a Porta de Comunicação"},
      {-6, "box information [Atenção] Impressora Desligada ou Desconectada"},
      {-23, "box information [Atenção] Não foi possível terminal a Operação !"},
  };
  for (auto [code, box] : rows) {
    SCOPED_TRACE(code);
    TestWorld w;
    w.driver.results[DriverFnId::Kelunord_FI_AbrePortaSerial] = code;
    w.flow.RunPrinterTest();
    EXPECT_EQ(w.journal, kOpening + Lines({box}) + kFailureEnd);
  }
}

TEST(PrinterTest, FailureAtALaterStepStopsThere) {
  TestWorld w;
  // The failing query is journaled as a call but shows no "Caixa=" value, and the queries after it
  // are not made.
  w.driver.results[DriverFnId::Kelunord_FI_NumeroCaixa] = -6;
  w.flow.RunPrinterTest();
  EXPECT_EQ(w.journal, kOpening + Lines({"NumeroSerie", "NumeroSerie=KL0123456789ABCDEF01", "VersaoFirmware",
                                         "Firmware=0110", "NumeroCaixa",
                                         "box information [Atenção] Impressora Desligada ou Desconectada"}) +
                           kFailureEnd);
}

TEST(PrinterTest, RefusedIniWrites) {
  {
    SCOPED_TRACE("the run's first write fails: failure path without a message");
    TestWorld w;
    // Only the opening write is refused, so the restoring "retorno=1" still goes through.
    // FechaPortaSerial is called although the port was not opened in this run.
    w.refused = {"retorno=0"};
    w.flow.RunPrinterTest();
    EXPECT_EQ(w.journal, Lines({"panel Aguarde"}) + kFailureEnd);
  }
  {
    SCOPED_TRACE("the restore fails on both paths: its text, and nothing more");
    TestWorld w;
    // The success path has closed the port when its write is refused. The failure path begins with
    // the same write and is refused too, so there is no second FechaPortaSerial, no reload and no
    // final panel, just one box.
    w.refused = {"retorno=1"};
    w.flow.RunPrinterTest();
    EXPECT_EQ(w.journal, kOpening + kQueries + Lines({"FechaPortaSerial", "box error [Kelunord MONITOR] Acesso negado"}));
  }
}

TEST(PrinterTest, ButtonsAndClose) {
  TestWorld w;
  w.flow.Button2Click();
  w.flow.BtnOKClick();
  // Closing brings the waiting panel to the front again; the two buttons before it only ask the
  // dialog to close.
  w.flow.FormClose();
  EXPECT_EQ(w.journal, Lines({"close", "close", "panel Aguarde"}));
  w.journal.clear();
  w.flow.Button1Click();  // "Reiniciar Teste": the whole run again
  EXPECT_EQ(w.journal, kOpening + kQueries + kSuccessEnd);
}

// The main window's test flow: stopped around the dialog, restarted only when it ran.
TEST(PrinterTest, FlowRestartsOnlyWhenRunning) {
  for (bool running : {false, true}) {
    SCOPED_TRACE(running);
    kelunord::testing::OperatorWorld w;
    w.Up(2, running);
    bool stoppedInside = false;
    // Sampled while the dialog is open, because Perform has restored the running state by the time
    // it returns. The flag starts false, so a dialog that never opens fails the test.
    w.printerTest.whileOpen = [&] { stoppedInside = !w.flow.Running(); };
    w.flow.Perform(op::Action::PrinterTest);
    EXPECT_TRUE(stoppedInside);
    EXPECT_EQ(w.flow.Running(), running);
  }
}

}  // namespace

namespace {

// Beside a monitor (the service) that serves the same watch directory the
// test never opens the printer: it is refused with a message. While the test
// runs, the directory is this monitor's, so no other starts serving it.
TEST(PrinterTest, NotRunWhileAnotherMonitorServes) {
  kelunord::testing::OperatorWorld serving, tray;
  serving.Up(2, true);
  // The path must be shared before Up, which loads the settings. Otherwise each world would serve
  // its own fresh directory and they would not compete.
  tray.stored.Path = serving.stored.Path;
  tray.Up(2, false);
  tray.flow.Perform(op::Action::PrinterTest);
  // The bridge is stopped first, then the look changes to Served and the box explains the refusal.
  // No "printer test" line follows, so the dialog was not opened.
  EXPECT_EQ(tray.journal,
            Lines({"look Stopped", "tray Stopped [Kelunord MONITOR - Stopped]", "FechaPortaSerial", "look Served",
                   "tray Served [Kelunord MONITOR - Atendido pelo serviço]"}) +
                Journal{"box information [Kelunord MONITOR] Outro Kelunord MONITOR (ou o serviço) atende a impressora "
                        "pelo diretório \"" + serving.stored.Path +
                        "\".\nO teste não foi executado, para não disputar a impressora com ele. Para testá-la por "
                        "aqui, pare o outro monitor antes."});

  serving.flow.Perform(op::Action::Stop);
  // Starts true so that the check below also fails when the dialog never opens and the hook does
  // not run.
  bool otherStarted = true;
  tray.printerTest.whileOpen = [&] {
    // Runs inside the open dialog, when the tray world holds the directory, so this Start has to
    // fail.
    serving.flow.Perform(op::Action::Start);
    otherStarted = serving.flow.Running();
  };
  tray.journal.clear();
  tray.flow.Perform(op::Action::PrinterTest);
  EXPECT_FALSE(otherStarted);
  // Only the opening of the dialog matters here, so the journal is searched for that line and not
  // compared whole.
  EXPECT_NE(std::find(tray.journal.begin(), tray.journal.end(), "printer test"), tray.journal.end());
  serving.flow.Perform(op::Action::Start);  // the test over, the directory is free again
  EXPECT_TRUE(serving.flow.Running());
}

}  // namespace
