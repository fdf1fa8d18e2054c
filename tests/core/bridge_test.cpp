// Intake, dispatch, status replies and the activity log of the bridge.
#include <gtest/gtest.h>

#include "bridge/UnitComandos.h"
#include "bridge/run_control.h"
#include "recording_driver.h"
#include "temp_dir.h"

namespace kelunord::bridge {
namespace {

namespace fs = std::filesystem;
using driver::DriverFnId;
using testing::ReadFile;
using testing::RecordingDriver;
using testing::TempDir;
using testing::WriteFile;

// The plain shape joins the values with commas; the legacy one writes three digits for each and
// keeps the last three, so 1234 becomes 234. The extended flag adds the fourth value when the
// result is 1. With other results the line is fixed whatever the values: 0,0,0 in the plain case
// and 006016000 in the legacy ones, three values even when extended.
TEST(StatusLine, HasTheShapeOfTheFlags) {
  const struct {
    int32_t result;
    bool legacy, extended;
    std::array<int32_t, 4> values;
    const char* line;
  } cases[] = {
      {1, false, false, {6, 0, 0, 9}, "6,0,0"},
      {1, true, false, {6, 0, 0, 9}, "006000000"},
      {1, false, true, {6, 0, 0, 0}, "6,0,0,0"},
      {1, true, true, {6, 0, 0, 0}, "006000000000"},
      {1, false, false, {1234, -5, 0, 0}, "1234,-5,0"},
      {1, true, false, {1234, 7, 0, 0}, "234007000"},
      {0, false, true, {6, 0, 0, 0}, "0,0,0"},
      {-1, true, true, {6, 0, 0, 0}, "006016000"},
      {2, true, false, {6, 0, 0, 0}, "006016000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StatusLine(c.result, c.legacy, c.extended, c.values), c.line);
  }
}

class BridgeTest : public ::testing::Test {
 protected:
  // LogPath() reads dir and Api() reads drv while bridge is being built, so both have to be
  // declared before it. Logging is switched on because most expectations below read the log.
  BridgeTest() : bridge(drv.Api(), ActivityLog(LogPath().string())) { bridge.Flags().logEnabled = true; }
  fs::path LogPath() const { return dir.path() / "monitor.log"; }
  fs::path W(const std::string& name) const { return dir.path() / name; }
  // A log not yet created reads as empty text, so searches and counts work before the first line
  // is written.
  std::string Log() const { return fs::exists(LogPath()) ? ReadFile(LogPath()) : ""; }
  bool Exists(const std::string& name) const { return fs::exists(W(name)); }

  TempDir dir;
  RecordingDriver drv;
  CommandBridge bridge;
};

// Follows one current request from file to reply. The stale Status.txt and Retorno.txt show that
// old replies are cleared: the first ends up replaced, the second gone.
TEST_F(BridgeTest, ServedRequestIsLoggedDeletedAndAnswered) {
  WriteFile(W("Zarovi32.cmd"), "45|\r\n");
  WriteFile(W("Status.txt"), "old");
  WriteFile(W("Retorno.txt"), "old");
  bridge.ProcessCommandFiles(dir.str());
  // AllCalls also lists the calls around the command: the return file is named before it and the
  // printer's status is asked after it. CommandCalls, used further down, leaves those two out.
  EXPECT_EQ(drv.AllCalls(), (std::vector<std::string>{"Kelunord_FI_SetReturnFileName(\"Retorno.txt\")",
                                                      "Kelunord_FI_LeituraX()",
                                                      "Kelunord_FI_RetornoImpressora(&, &, &)"}));
  EXPECT_FALSE(Exists("Zarovi32.cmd"));
  EXPECT_FALSE(Exists("Retorno.txt"));  // the bridge never writes it for a current request
  EXPECT_EQ(ReadFile(W("Status.txt")), "6,0,0\r\n");
  const std::string log = Log();
  const std::string head = "Abrindo Arquivo...........: \"Zarovi32.cmd\"\r\nData E Hora do Arquivo....: \"";
  // The head and the tail are compared apart because the file's date and time, which change from
  // run to run, stand between them.
  ASSERT_EQ(log.substr(0, head.size()), head);
  const std::string tail =
      "\"\r\nConteudo do arquivo.......: \"45|\"\r\n"
      "Arquivo deletado..........: SIM\r\n"
      "...................................................\r\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

// The first two contents have a missing or a surplus separator and the third a space after the
// number. A rejected request still loses its file, but gets no Status.txt and reaches no driver
// command.
TEST_F(BridgeTest, FailedRequestsAreLoggedWithTheirCode) {
  const struct {
    const char* file;
    const char* content;
    const char* code;
  } cases[] = {
      {"Zarovi32.cmd", "45", "Erro de leitura ..........: COD003\r\n"},
      {"Zarovi32.cmd", "25||", "Erro de leitura ..........: COD003\r\n"},
      {"Rerivu.cmd", "XY45 |", "Erro de leitura ..........: COD002\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.content);
    // A fresh log and call list for each case, so that the last log line and the empty call list
    // belong to this file alone.
    fs::remove(LogPath());
    drv.calls.clear();
    WriteFile(W(c.file), c.content);
    bridge.ProcessCommandFiles(dir.str());
    EXPECT_FALSE(Exists(c.file));
    EXPECT_FALSE(Exists("Status.txt"));
    EXPECT_TRUE(drv.CommandCalls().empty());
    std::string log = Log();
    EXPECT_EQ(log.substr(log.size() - std::string(c.code).size()), c.code);
  }
}

// Both requests would log something: the first is rejected, and the second finds no Retorno.tmp to
// rewrite. The check is that the log is not even created.
TEST_F(BridgeTest, NothingIsLoggedWhileLoggingIsOff) {
  bridge.Flags().logEnabled = false;
  WriteFile(W("Zarovi32.cmd"), "45");
  WriteFile(W("Rerivu.cmd"), "XY6|");
  bridge.ProcessCommandFiles(dir.str());
  EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(BridgeTest, EmptyFileIsDeletedAndNotAnswered) {
  WriteFile(W("Zarovi32.cmd"), "");
  bridge.ProcessCommandFiles(dir.str());
  EXPECT_FALSE(Exists("Zarovi32.cmd"));
  EXPECT_FALSE(Exists("Status.txt"));
  EXPECT_TRUE(drv.CommandCalls().empty());
}

TEST_F(BridgeTest, FileThatKeepsFailingIsLoggedOnceThenOnceAMinute) {
  auto now = CommandBridge::Clock::now();
  // The lambda holds now by reference, so adding to the variable moves the bridge's clock without
  // any waiting.
  bridge.SetClock([&] { return now; });
  auto count = [&](const std::string& what) {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  WriteFile(W("Zarovi32.cmd"), "45|");
  fs::permissions(W("Zarovi32.cmd"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);  // the read-only attribute on Windows: never deleted, never executed
  // Cycles at seconds 0 to 4: the first failure is logged and the next four are just counted,
  // which gives the 4 expected below. The loop leaves now at second 5.
  for (int cycle = 0; cycle < 5; ++cycle, now += std::chrono::seconds(1)) bridge.ProcessCommandFiles(dir.str());
  EXPECT_EQ(count("Arquivo deletado..........: NAO"), 1u);
  // Second 65, more than a minute after the failure logged at second 0, so the next one is written
  // again, with the count of quiet ones ahead of it.
  now += std::chrono::minutes(1);
  bridge.ProcessCommandFiles(dir.str());  // a minute on: once more, with the failures kept quiet
  EXPECT_EQ(count("Arquivo deletado..........: NAO"), 2u);
  EXPECT_NE(Log().find("Falhas repetidas..........: 4\r\nAbrindo Arquivo"), std::string::npos);
  fs::permissions(W("Zarovi32.cmd"), fs::perms::owner_write, fs::perm_options::add);
  // The added spaces change the content while the clock stands still, so the third log entry can
  // come just from the file being taken as a different one.
  WriteFile(W("Zarovi32.cmd"), "45|   ");  // another file now: its failure is news
  fs::permissions(W("Zarovi32.cmd"), fs::perms::owner_write, fs::perm_options::remove);
  bridge.ProcessCommandFiles(dir.str());
  EXPECT_EQ(count("Arquivo deletado..........: NAO"), 3u);
  // The request is still there and no command was called: a file that cannot be deleted is not
  // executed, or it would be printed again on each cycle.
  EXPECT_TRUE(Exists("Zarovi32.cmd"));
  EXPECT_FALSE(Exists("Status.txt"));
  EXPECT_TRUE(drv.CommandCalls().empty());
}

TEST_F(BridgeTest, BothFilesInOneCycleCurrentFirst) {
  WriteFile(W("Zarovi32.cmd"), "45|");
  WriteFile(W("Rerivu.cmd"), "XY6|");
  // The current request makes three driver calls in all, so a LeituraX seen with more than three
  // recorded belongs to the legacy request, whose return file is Retorno.tmp.
  drv.onCall = [&](DriverFnId id) {
    // The driver writes the return file it was told about.
    if (id == DriverFnId::Kelunord_FI_LeituraX)
      WriteFile(W(drv.calls.size() > 3 ? "Retorno.tmp" : "Retorno.txt"), "1,2\r\n3");
  };
  bridge.ProcessCommandFiles(dir.str());
  EXPECT_EQ(drv.CommandCalls(), (std::vector<std::string>{"Kelunord_FI_LeituraX()", "Kelunord_FI_LeituraX()"}));
  // The legacy intake deleted the current reply; the legacy reply and rewrite remain.
  EXPECT_EQ(ReadFile(W("Status.txt")), "006000000\r\n");
  // The rewrite drops the comma and the line break: 1,2 and 3 on two lines become 123. The
  // driver's Retorno.tmp is gone afterwards.
  EXPECT_EQ(ReadFile(W("retorno.txt")), "123");
  EXPECT_FALSE(Exists("Retorno.tmp"));
}

// With no onCall set, the driver leaves no Retorno.tmp, so the rewrite has nothing to read. The
// command itself worked, and its status stays a success.
TEST_F(BridgeTest, LegacyReturnRewriteFailureIsCod004AndStatusStays) {
  WriteFile(W("Rerivu.cmd"), "XY6|");
  bridge.ProcessCommandFiles(dir.str());
  EXPECT_EQ(ReadFile(W("Status.txt")), "006000000\r\n");
  EXPECT_FALSE(Exists("retorno.txt"));
  std::string log = Log();
  // 36 is the length of this whole line with its CR and LF, so the comparison covers exactly the
  // last line of the log.
  EXPECT_EQ(log.substr(log.size() - 36), "Erro ao gravar arquivo ...: COD004\r\n");
}

// Whatever brings a request, the observer hears of it once, with its
// transport: a legacy request that calls the driver twice is one request, an
// HTTP one (answered into a sink of its own) is not a file's, and one that
// throws is told before the throw goes on.
TEST_F(BridgeTest, EveryRequestIsReportedOnceWithItsTransport) {
  std::vector<RequestReport> reports;
  bridge.SetRequestObserver([&](const RequestReport& r) { reports.push_back(r); });
  WriteFile(W("Zarovi32.cmd"), "45|");
  bridge.ProcessCommandFiles(dir.str());
  // The literal is split because a hex escape takes in all the hex digits that follow: "\x02173"
  // would be one oversized character instead of the byte 2 and then 173.
  WriteFile(W("Rerivu.cmd"), "\x02" "173|A|B|");  // two payment forms: two calls
  bridge.ProcessCommandFiles(dir.str());
  // Keeps the status line in memory where a file request would write Status.txt. The line arrives
  // without the CR and LF that the file has.
  struct KeptSink : ReplySink {
    void Reserve() override {}
    void LegacyReturn() override {}
    void Status(const std::string& l, const DispatchResult*) override { line = l; }
    std::string line;
  } sink;
  // Stands in for the reading of a request: the returned function puts the number and the first
  // parameter into the command. p1 is captured by copy because it outlives this call.
  const auto fill = [](int32_t number, std::string p1) {
    return [number, p1](TComando& cmd) {
      cmd.Numero = number;
      cmd.P[0] = p1;
      return 1;
    };
  };
  bridge.Run(Transport::Http, false, fill(45, ""), sink, std::chrono::steady_clock::now());
  EXPECT_EQ(sink.line, "6,0,0");
  // The throw leaves Run, yet the fourth report below must be there: the observer is told before
  // the exception reaches the caller.
  EXPECT_ANY_THROW(bridge.Run(Transport::Http, false, fill(25, "x"), sink, std::chrono::steady_clock::now()));

  const struct {
    Transport transport;
    RequestResult result;
    bool dispatched;
    const char* function;
  } expected[] = {
      {Transport::File, RequestResult::Ok, true, "Kelunord_FI_LeituraX"},
      {Transport::Legacy, RequestResult::Ok, true, "Kelunord_FI_ProgramaFormaPagamentoMFD"},
      {Transport::Http, RequestResult::Ok, true, "Kelunord_FI_LeituraX"},
      {Transport::Http, RequestResult::Rejected, false, ""},  // P1 is no integer: nothing called
  };
  // An ASSERT, since the loop indexes reports by the expected rows and would read past its end if
  // one were lacking.
  ASSERT_EQ(reports.size(), std::size(expected));
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].transport, expected[i].transport);
    EXPECT_EQ(reports[i].result, expected[i].result);
    EXPECT_EQ(reports[i].dispatched, expected[i].dispatched);
    EXPECT_EQ(reports[i].function, expected[i].function);
  }
  const MetricsSnapshot m = bridge.Metrics().Snapshot();
  EXPECT_EQ(m.requests[size_t(Transport::Http)][size_t(RequestResult::Ok)], 1u);
  EXPECT_EQ(m.requests[size_t(Transport::Http)][size_t(RequestResult::Rejected)], 1u);
  EXPECT_EQ(m.requests[size_t(Transport::Legacy)][size_t(RequestResult::Ok)], 1u);
}

// Each row ends in one result, while the failure codes are counted apart from it: the legacy
// request counts as Ok and still adds one COD004.
TEST_F(BridgeTest, MetricsCountRequestsByTransportAndResultAndFailuresByLogCode) {
  bridge.Flags().logEnabled = false;  // counted all the same
  drv.status = {6, 0, 2, 0};          // paper out
  const struct {
    const char* file;
    const char* content;
    int32_t driverResult;
  } requests[] = {
      {"Zarovi32.cmd", "45|", 1},    // ok
      {"Zarovi32.cmd", "9999|", 1},  // no such command: failed, no driver call
      {"Zarovi32.cmd", "45", 1},     // rejected, COD003
      {"Zarovi32.cmd", "45|", -6},   // failed: the printer is off
      {"Rerivu.cmd", "XY6|", 1},     // legacy ok; no retorno.tmp: COD004
  };
  for (const auto& r : requests) {
    drv.defaultResult = r.driverResult;
    WriteFile(W(r.file), r.content);
    bridge.ProcessCommandFiles(dir.str());
  }
  const MetricsSnapshot m = bridge.Metrics().Snapshot();
  auto requests_ = [&](Transport t, RequestResult r) { return m.requests[size_t(t)][size_t(r)]; };
  EXPECT_EQ(requests_(Transport::File, RequestResult::Ok), 1u);
  // The unassigned 9999 and the call that returned -6; the request without a separator counts as
  // Rejected instead.
  EXPECT_EQ(requests_(Transport::File, RequestResult::Failed), 2u);
  EXPECT_EQ(requests_(Transport::File, RequestResult::Rejected), 1u);
  EXPECT_EQ(requests_(Transport::Legacy, RequestResult::Ok), 1u);
  // All four Zarovi32.cmd rows have a round trip, the rejected one included, while just three of
  // the five rows reach a driver command: two with 45| and the legacy one.
  EXPECT_EQ(m.roundTrip[size_t(Transport::File)].count, 4u);
  EXPECT_EQ(m.driverCall.count, 3u);  // the unassigned number and the rejected one called nothing
  EXPECT_EQ(m.failures[size_t(LogCode::Cod003)], 1u);
  EXPECT_EQ(m.failures[size_t(LogCode::Cod004)], 1u);
  EXPECT_EQ(m.failures[size_t(LogCode::Cod001)], 0u);
  // The last row's driver result, 1, has replaced the -6 of the row before it.
  EXPECT_EQ(m.lastResult, 1);
  ASSERT_TRUE(m.statusKnown);
  EXPECT_EQ(m.status[2], 2);
  EXPECT_EQ(m.statusCount, 3);
}

// A client that waits for Status.txt may read retorno.txt as soon as it appears, so the values
// have to be written first. Making the status fail shows the order: if it came first, the failure
// could keep the values from being written.
TEST_F(BridgeTest, LegacyReturnValuesAreInPlaceBeforeTheStatusAnnouncesThem) {
  drv.onCall = [&](DriverFnId id) {
    if (id == DriverFnId::Kelunord_FI_LeituraX) WriteFile(W("Retorno.tmp"), "1,2");
  };
  fs::create_directory(W("Status.txt"));  // the status cannot be written ...
  WriteFile(W("Rerivu.cmd"), "XY6|");
  bridge.ProcessCommandFiles(dir.str());
  EXPECT_EQ(ReadFile(W("retorno.txt")), "12");  // ... but the return values were already there
  std::string log = Log();
  EXPECT_EQ(log.substr(log.size() - 36), "Erro de leitura ..........: COD002\r\n");
}

TEST_F(BridgeTest, FailedLegacyCallKeepsTheDriversTmpFile) {
  drv.results[DriverFnId::Kelunord_FI_LeituraX] = 0;
  drv.onCall = [&](DriverFnId id) {
    if (id == DriverFnId::Kelunord_FI_LeituraX) WriteFile(W("Retorno.tmp"), "x");
  };
  WriteFile(W("Rerivu.cmd"), "XY6|");
  bridge.ProcessCommandFiles(dir.str());
  EXPECT_EQ(ReadFile(W("Status.txt")), "006016000\r\n");
  EXPECT_TRUE(Exists("Retorno.tmp"));
  EXPECT_FALSE(Exists("retorno.txt"));
}

// Just the exact text 1 switches the fourth value on; 01, a 1 after a space, 0 and an empty
// parameter switch it off. The last case shows that the flag changes even when the driver returns
// 0, although that reply has three values.
TEST_F(BridgeTest, Command131SwitchesTheStatusShapeBeforeItsOwnReply) {
  const struct {
    const char* p1;
    bool extended;
    int32_t result;
    const char* status;
  } cases[] = {
      {"1", true, 1, "6,0,0,0\r\n"}, {"01", false, 1, "6,0,0\r\n"},  {" 1", false, 1, "6,0,0\r\n"},
      {"", false, 1, "6,0,0\r\n"},   {"0", false, 1, "6,0,0\r\n"},   {"1", true, 0, "0,0,0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("P1 '") + c.p1 + "'");
    drv.results[DriverFnId::Kelunord_FI_HabilitaDesabilitaRetornoEstendidoMFD] = c.result;
    // Starts from the opposite of what is expected, so a command that left the flag alone would
    // fail the case.
    bridge.Flags().extendedStatus = !c.extended;
    bridge.Comando().ClearParams();
    bridge.Comando().Numero = 131;
    bridge.Comando().Param(1) = c.p1;
    // Dispatch is called directly, without a request file, so the parameter arrives exactly as set
    // here, leading space included.
    bridge.Dispatch(dir.str());
    EXPECT_EQ(bridge.Flags().extendedStatus, c.extended);
    EXPECT_EQ(ReadFile(W("Status.txt")), c.status);
  }
}

// A driver that keeps the return-file name's pointer to write the file later.
const char* keptReturnName = nullptr;
// Keeps the pointer and not a copy of the text, so the test later reads the bridge's own memory.
int32_t KELUNORD_CALL KeepReturnName(char* name) {
  keptReturnName = name;
  return 1;
}

TEST_F(BridgeTest, ReturnFileNameOutlivesTheCall) {
  driver::DriverApi api = drv.Api();
  api.Kelunord_FI_SetReturnFileName = KeepReturnName;
  // A bridge of its own, because the fixture's was built with the recording driver's unchanged
  // function table.
  CommandBridge keeping(api, ActivityLog(LogPath().string()));
  for (const char* file : {"Zarovi32.cmd", "Rerivu.cmd"}) {
    SCOPED_TRACE(file);
    WriteFile(W(file), std::string(file) == "Zarovi32.cmd" ? "45|" : "XY6|");
    keeping.ProcessCommandFiles(dir.str());
    ASSERT_NE(keptReturnName, nullptr);
    // Read after the cycle has returned: a name passed from a temporary buffer would be dangling
    // by now. The legacy round also shows that the name changes to Retorno.tmp.
    EXPECT_STREQ(keptReturnName, std::string(file) == "Zarovi32.cmd" ? "Retorno.txt" : "Retorno.tmp");
  }
}

// The command has already run when the reply fails, so the driver call is expected along with the
// error. A current request logs COD003 here, where the legacy one above logs COD002.
TEST_F(BridgeTest, UnwritableStatusFileIsCod003) {
  fs::create_directory(W("Status.txt"));  // a directory in the way cannot be replaced by a file
  WriteFile(W("Zarovi32.cmd"), "45|");
  bridge.ProcessCommandFiles(dir.str());
  EXPECT_EQ(drv.CommandCalls(), std::vector<std::string>{"Kelunord_FI_LeituraX()"});
  std::string log = Log();
  EXPECT_EQ(log.substr(log.size() - 36), "Erro de leitura ..........: COD003\r\n");
}

// No ticks come from it: the tests call the job cycle themselves, and changes keeps the order in
// which the timer was switched.
class FakeTimer : public PollTimer {
 public:
  void SetEnabled(bool e) override {
    enabled = e;
    changes.push_back(e);
  }
  bool Enabled() const override { return enabled; }
  bool enabled = false;
  std::vector<bool> changes;
};

TEST_F(BridgeTest, StartStopAndTheJobCycle) {
  FakeTimer timer;
  RunControl control(bridge, timer);
  // A port that does not open makes Start return false; the Stop after it must do no harm.
  drv.results[DriverFnId::Kelunord_FI_AbrePortaSerial] = -5;
  EXPECT_FALSE(control.Start(dir.str()));
  control.Stop();
  EXPECT_FALSE(control.Running());
  drv.results[DriverFnId::Kelunord_FI_AbrePortaSerial] = 1;
  EXPECT_TRUE(control.Start(dir.str()));
  EXPECT_TRUE(control.Running());
  // A cycle over a directory that does not exist fails quietly and re-enables the timer.
  timer.changes.clear();
  control.TimerSearchFileTimer((dir.path() / "missing").string());
  // The timer is off while a cycle runs and on again after it, even when the cycle fails; without
  // the second step polling would end at the first missing directory.
  EXPECT_EQ(timer.changes, (std::vector<bool>{false, true}));
  control.Stop();
  control.Stop();
  EXPECT_FALSE(control.Running());
  int closes = 0;
  for (const auto& c : drv.calls) closes += c.name == "Kelunord_FI_FechaPortaSerial";
  // Stop is called three times, once after the failed start and twice after the good one, and the
  // port is closed three times: a repeated close is accepted.
  EXPECT_EQ(closes, 3);
  EXPECT_EQ(PortMessage("COM2"), "Não foi possível abrir a porta de comunicação \"COM2\"");
}

TEST_F(BridgeTest, OneMonitorPerWatchDirectory) {
  FakeTimer firstTimer, secondTimer;
  RunControl first(bridge, firstTimer), second(bridge, secondTimer);
  ASSERT_TRUE(first.Start(dir.str()));
  // Forgets the first monitor's port opening, so the empty list below shows that the refused start
  // made no driver call.
  drv.calls.clear();
  try {
    second.Start(dir.str());
    // Reached just when Start returns without throwing, which would otherwise pass unnoticed.
    ADD_FAILURE() << "a second monitor started on the same directory";
  } catch (const WatchDirectoryInUse& e) {
    EXPECT_EQ(std::string(e.what()), "Outro Kelunord MONITOR já atende o diretório \"" + dir.str() + "\"");
  }
  EXPECT_FALSE(second.Running());
  EXPECT_TRUE(drv.calls.empty());  // the port was left alone
  WriteFile(W("Zarovi32.cmd"), "45|");
  second.TimerSearchFileTimer(dir.str());  // a cycle of the refused one serves nothing
  EXPECT_TRUE(Exists("Zarovi32.cmd"));
  // Stopping the first gives the directory up; the second can then start and serves the request
  // that was left waiting.
  first.Stop();
  EXPECT_TRUE(second.Start(dir.str()));
  second.TimerSearchFileTimer(dir.str());
  EXPECT_EQ(ReadFile(W("Status.txt")), "6,0,0\r\n");
  second.Stop();
}

// Start sweeps names by prefix: .kelunord- goes, but .kelunord-send- stays although it begins the
// same way, because a client may still be writing it. The name without the leading dot is not the
// monitor's and stays too.
TEST_F(BridgeTest, StartRemovesTheTemporaryFilesOfAKilledMonitor) {
  WriteFile(W(".kelunord-Ab12Cd"), "6,0,0\r\n");       // a reply room never published
  WriteFile(W(".kelunord-send-Ab12Cd"), "45|");         // a client's request on its way
  WriteFile(W("kelunord-Ab12Cd"), "x");
  FakeTimer timer;
  RunControl control(bridge, timer);
  ASSERT_TRUE(control.Start(dir.str()));
  EXPECT_FALSE(Exists(".kelunord-Ab12Cd"));
  EXPECT_TRUE(Exists(".kelunord-send-Ab12Cd"));
  EXPECT_TRUE(Exists("kelunord-Ab12Cd"));
  control.Stop();
}

}  // namespace
}  // namespace kelunord::bridge
