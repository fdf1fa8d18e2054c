// The virtual printer behind the real monitor: the README's worked sale,
// restarts, a damaged state file, power and paper changed while it serves;
// and the library's own frame (buffers, port, power, forced results) called
// through its exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/UnitDeclaracoes.h"
#include "monitor_process.h"
#include "simulator/cp1252.h"
#include "simulator/status_bits.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The lines of the fenced block that follows `marker` in the README.
std::vector<std::string> ReadmeBlock(const std::string& marker) {
  std::istringstream in(ReadFile(KELUNORD_SIMULATOR_README));
  std::vector<std::string> lines;
  bool seen = false, inside = false;
  for (std::string l; std::getline(in, l);) {
    if (!seen) {
      seen = l == "<!-- worked-sale:" + marker + " -->";
    } else if (l.rfind("```", 0) == 0) {
      if (inside) return lines;
      inside = true;
    } else if (inside) {
      lines.push_back(l);
    }
  }
  ADD_FAILURE() << "no block " << marker << " in the README";
  return lines;
}

// Fields separated by two blanks or more.
std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> out;
  std::regex gap("  +");
  for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it)
    if (!it->str().empty()) out.push_back(*it);
  return out;
}

std::string WithoutClock(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"), "<data hora>");
}

class VirtualPrinterE2E : public ::testing::Test {
 protected:
  void Start() {
    monitor_ = std::make_unique<MonitorProcess>(prefix_);
    ASSERT_TRUE(monitor_->WaitReady()) << monitor_->Stderr();
  }
  fs::path C(const std::string& name) const { return prefix_.driveC() / name; }
  // Serves one request; the Status.txt line and the Retorno.txt line (or "<none>").
  std::pair<std::string, std::string> Serve(const std::string& request) {
    WriteFile(C("Zarovi32.tmp"), request);
    fs::rename(C("Zarovi32.tmp"), C("Zarovi32.cmd"));
    EXPECT_TRUE(WaitForRemoval(C("Zarovi32.cmd")));
    if (!WaitForFile(C("Status.txt"), 5s)) return {"<no Status.txt>", ""};
    std::string status = ReadFile(C("Status.txt"));
    std::string answer = fs::exists(C("Retorno.txt")) ? ReadFile(C("Retorno.txt")) : "<none>";
    for (auto* s : {&status, &answer})
      if (s->size() >= 2 && s->substr(s->size() - 2) == "\r\n") s->resize(s->size() - 2);
    return {status, answer};
  }
  std::string Tape() const { return fs::exists(prefix_.tapePath()) ? ReadFile(prefix_.tapePath()) : ""; }
  fs::path StatePath() const { return prefix_.driveC() / "windows" / "system32" / "zarovi32.state"; }

  TestPrefix prefix_;
  std::unique_ptr<MonitorProcess> monitor_;
};

TEST_F(VirtualPrinterE2E, WorkedSaleOfTheReadme) {
  Start();
  const auto requests = ReadmeBlock("requests");
  ASSERT_FALSE(requests.empty());
  for (const std::string& line : requests) {
    SCOPED_TRACE(line);
    const auto fields = Columns(line);
    ASSERT_GE(fields.size(), 2u);
    const auto [status, answer] = Serve(simulator::Utf8ToCp1252(fields[0]));
    EXPECT_EQ(status, fields[1]);
    if (fields.size() > 2) EXPECT_EQ(answer, fields[2]);
    else EXPECT_TRUE(answer.empty() || answer == "<none>") << answer;
  }
  std::string expected;
  for (const std::string& l : ReadmeBlock("tape")) expected += l + "\n";
  EXPECT_EQ(WithoutClock(Tape()), WithoutClock(expected));
  EXPECT_EQ(monitor_->Stop(), 0);
  EXPECT_EQ(monitor_->Stderr().find("virtual printer"), std::string::npos) << monitor_->Stderr();
}

TEST_F(VirtualPrinterE2E, RestartInTheMiddleOfADayKeepsTheReceiptAndCounters) {
  const std::string rice = "89|1|ARROZ|01|I|1|2|10,00|$|0|";
  Start();
  EXPECT_EQ(Serve("3||").first, "6,0,0");
  EXPECT_EQ(Serve(rice).first, "6,0,0");
  EXPECT_EQ(monitor_->Stop(), 0);
  ASSERT_TRUE(fs::exists(StatePath()));

  Start();
  EXPECT_EQ(Serve(rice).first, "6,0,0");
  EXPECT_EQ(Serve("29|Dinheiro|fim|").first, "6,0,0");
  EXPECT_EQ(Serve("88|").second, "00000000002000");
  EXPECT_EQ(Serve("120|").second, "000001");  // one fiscal receipt
  EXPECT_EQ(Serve("3||").first, "6,0,0");
  EXPECT_EQ(Serve("55|").second, "000002");
  const std::string tape = Tape();
  EXPECT_NE(tape.find("001 1 ARROZ\n"), std::string::npos);
  EXPECT_NE(tape.find("002 1 ARROZ\n"), std::string::npos);
  EXPECT_NE(tape.find("COO:000002"), std::string::npos);
}

TEST_F(VirtualPrinterE2E, DamagedStateFileIsReportedAndKept) {
  WriteFile(StatePath(), "kelunord virtual printer state 1\ncoo=7\n");
  Start();
  EXPECT_EQ(Serve("55|").first, "0,0,0");
  EXPECT_EQ(Serve("3||").first, "0,0,0");
  EXPECT_EQ(monitor_->Stop(), 0);
  EXPECT_NE(monitor_->Stderr().find("virtual printer: state file"), std::string::npos);
  EXPECT_EQ(ReadFile(StatePath()), "kelunord virtual printer state 1\ncoo=7\n");
  EXPECT_EQ(Tape(), "");
}

// Switched off between two requests and on again, the printer still holds
// the open receipt; paper that runs out in the middle of a receipt refuses
// the item and the cancellation until paper is back.
TEST_F(VirtualPrinterE2E, PowerAndPaperChangeWhileTheMonitorServes) {
  const std::string rice = "89|1|ARROZ|01|I|1|2|10,00|$|0|";
  Start();
  EXPECT_EQ(Serve("3||").first, "6,0,0");
  EXPECT_EQ(Serve(rice).first, "6,0,0");
  SetPrinterPower(prefix_, false);
  EXPECT_EQ(Serve(rice).first, "0,0,0");
  EXPECT_EQ(Serve("55|").first, "0,0,0");
  SetPrinterPower(prefix_, true);
  EXPECT_EQ(Serve(rice).first, "6,0,0");
  const std::string twoItems = Tape();
  EXPECT_NE(twoItems.find("002 1 ARROZ\n"), std::string::npos) << twoItems;
  SetPrinterPaper(prefix_, Paper::Out);
  EXPECT_EQ(Serve(rice).first, "21,1,2");
  EXPECT_EQ(Serve("9|").first, "21,1,2");  // the cancellation prints too
  EXPECT_EQ(Tape(), twoItems);
  SetPrinterPaper(prefix_, Paper::Loaded);
  EXPECT_EQ(Serve("9|").first, "6,0,0");
  EXPECT_NE(Tape().find("CUPOM FISCAL CANCELADO"), std::string::npos);
  EXPECT_EQ(monitor_->Stop(), 0);
}

// A zero-filled buffer of `size` characters plus the zero, with guard bytes
// behind it that must survive the call.
struct Buffer {
  explicit Buffer(size_t size) : size(size), bytes(size + 1 + 16, '\x55') { std::fill_n(bytes.begin(), size + 1, '\0'); }
  char* data() { return bytes.data(); }
  std::string Text() const { return bytes.data(); }
  bool Intact() const {
    return std::memchr(bytes.data(), '\0', size + 1) && std::all_of(bytes.begin() + static_cast<long>(size) + 1, bytes.end(),
                                                                  [](char c) { return c == '\x55'; });
  }
  size_t size;
  std::vector<char> bytes;
};

TEST(VirtualPrinterLibrary, FrameBuffersPortPowerAndForcedAnswers) {
  TestPrefix prefix;
  setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
  prefix.SetIni("sistema", "retorno", "0");
  driver::DriverLibrary library(KELUNORD_SIMULATOR_LIBRARY);
  const driver::DriverApi& api = library.Api();
  auto reload = [&](const char* section, const char* key, const char* value) {
    prefix.SetIni(section, key, value);
    api.Kelunord_FI_ReloadINIFile();
  };
  api.Kelunord_FI_ReloadINIFile();
  ASSERT_EQ(api.Kelunord_FI_AbrePortaSerial(), 1);

  // The printer test dialog's six queries, into buffers of its sizes.
  Buffer serial(20), firmware(4), box(4), date(6), time(6), store(4), version(11);
  EXPECT_EQ(api.Kelunord_FI_NumeroSerie(serial.data()), 1);
  EXPECT_EQ(api.Kelunord_FI_VersaoFirmware(firmware.data()), 1);
  EXPECT_EQ(api.Kelunord_FI_NumeroCaixa(box.data()), 1);
  EXPECT_EQ(api.Kelunord_FI_DataHoraImpressora(date.data(), time.data()), 1);
  EXPECT_EQ(api.Kelunord_FI_NumeroLoja(store.data()), 1);
  EXPECT_EQ(api.Kelunord_FI_VersaoDll(version.data()), 1);
  for (Buffer* b : {&serial, &firmware, &box, &date, &time, &store, &version}) {
    EXPECT_TRUE(b->Intact());
    EXPECT_FALSE(b->Text().empty());
  }
  EXPECT_TRUE(std::regex_match(date.Text(), std::regex(R"(\d{6})")));
  EXPECT_TRUE(std::regex_match(time.Text(), std::regex(R"(\d{6})")));

  // Off: printer functions -6, the library's own version still answers.
  reload("simulador", "Ligada", "0");
  EXPECT_EQ(api.Kelunord_FI_NumeroSerie(serial.data()), -6);
  EXPECT_EQ(api.Kelunord_FI_VersaoDll(version.data()), 1);

  // A port that does not open: -5 once the open port is closed.
  reload("simulador", "Ligada", "1");
  reload("sistema", "Porta", "COM12");
  EXPECT_EQ(api.Kelunord_FI_NumeroSerie(serial.data()), 1);
  api.Kelunord_FI_FechaPortaSerial();
  EXPECT_EQ(api.Kelunord_FI_NumeroSerie(serial.data()), -5);
  EXPECT_EQ(api.Kelunord_FI_AbrePortaSerial(), -5);
  // A port with no printer behind it: nothing answers, as with the printer off.
  reload("sistema", "Porta", "com2");
  EXPECT_EQ(api.Kelunord_FI_AbrePortaSerial(), -6);
  EXPECT_EQ(api.Kelunord_FI_NumeroSerie(serial.data()), -6);
  prefix.SetIni("simulador", "PortaImpressora", "COM2");  // the cable moved there
  EXPECT_EQ(api.Kelunord_FI_AbrePortaSerial(), 1);

  // A forced result does not reach the printer; forced status values.
  reload("simulador", "Resultado", "-2");
  EXPECT_EQ(api.Kelunord_FI_LeituraX(), -2);
  reload("simulador", "Resultado", "");
  reload("simulador", "Status", "6,64,0");
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(api.Kelunord_FI_RetornoImpressora(&a, &b, &c), 1);
  EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({6, 64, 0}));
  EXPECT_NE(ReadFile(prefix.journalPath()).find("Kelunord_FI_LeituraX()"), std::string::npos);
  EXPECT_FALSE(fs::exists(prefix.tapePath()));

  // Answers into the return file, the caller's buffer untouched.
  reload("sistema", "retorno", "1");
  char name[] = "R.txt";
  api.Kelunord_FI_SetReturnFileName(name);
  Buffer coo(6);
  EXPECT_EQ(api.Kelunord_FI_NumeroCupom(coo.data()), 1);
  EXPECT_EQ(coo.Text(), "");
  EXPECT_EQ(ReadFile(prefix.driveC() / "R.txt"), "000000\r\n");
  unsetenv("KELUNORD_PREFIX");
}

// Power, paper and a forced result follow the INI file from the next call
// on, without a reload; the driver's own keys still wait for one.
TEST(VirtualPrinterLibrary, PhysicalStateFollowsTheIniWithoutReload) {
  namespace st = simulator::status;
  TestPrefix prefix;
  setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
  prefix.SetIni("sistema", "retorno", "0");
  driver::DriverLibrary library(KELUNORD_SIMULATOR_LIBRARY);
  const driver::DriverApi& api = library.Api();
  api.Kelunord_FI_ReloadINIFile();
  ASSERT_EQ(api.Kelunord_FI_AbrePortaSerial(), 1);
  auto sell = [&] {
    std::string code = "1", name = "ARROZ", tax = "01", kind = "I", qty = "1", price = "10,00", type = "$", off = "0";
    return api.Kelunord_FI_VendeItem(code.data(), name.data(), tax.data(), kind.data(), qty.data(), 2, price.data(),
                                     type.data(), off.data());
  };
  auto status = [&] {
    std::array<int32_t, 4> v{};
    EXPECT_EQ(api.Kelunord_FI_RetornoImpressoraMFD(&v[0], &v[1], &v[2], &v[3]), 1);
    return v;
  };
  const int32_t open = st::kFiscalOpen | st::kMovementOpen;
  char none[] = "";
  ASSERT_EQ(api.Kelunord_FI_AbreCupom(none), 1);
  ASSERT_EQ(sell(), 1);

  SetPrinterPower(prefix, false);
  EXPECT_EQ(sell(), -6);
  EXPECT_EQ(api.Kelunord_FI_AbrePortaSerial(), -6);
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(api.Kelunord_FI_RetornoImpressora(&a, &b, &c), -6);
  Buffer version(11);
  EXPECT_EQ(api.Kelunord_FI_VersaoDll(version.data()), 1);
  SetPrinterPower(prefix, true);
  EXPECT_EQ(sell(), 1);
  EXPECT_EQ(status(), (std::array<int32_t, 4>{st::kAccepted, 0, 0, open}));

  SetPrinterPaper(prefix, Paper::Out);
  const std::string tape = ReadFile(prefix.tapePath());
  EXPECT_EQ(sell(), 1);
  EXPECT_EQ(status(), (std::array<int32_t, 4>{st::kRefused, st::kNotInThisState, st::kPaperOut, open}));
  EXPECT_EQ(api.Kelunord_FI_CancelaCupom(), 1);
  EXPECT_EQ(status(), (std::array<int32_t, 4>{st::kRefused, st::kNotInThisState, st::kPaperOut, open}));
  EXPECT_EQ(ReadFile(prefix.tapePath()), tape);
  SetPrinterPaper(prefix, Paper::NearEnd);
  EXPECT_EQ(sell(), 1);
  EXPECT_EQ(api.Kelunord_FI_CancelaCupom(), 1);
  EXPECT_EQ(status(), (std::array<int32_t, 4>{st::kAccepted, 0, st::kPaperNearEnd, st::kMovementOpen}));
  const std::string after = ReadFile(prefix.tapePath()).substr(tape.size());
  EXPECT_NE(after.find("003 1 ARROZ\n"), std::string::npos) << after;
  EXPECT_NE(after.find("CUPOM FISCAL CANCELADO"), std::string::npos) << after;

  SetPrinterForcedResult(prefix, -5);
  EXPECT_EQ(api.Kelunord_FI_LeituraX(), -5);
  SetPrinterForcedResult(prefix, 0);
  EXPECT_EQ(api.Kelunord_FI_LeituraX(), 1);

  // The port's key is the driver's: a closed port opens as configured at the
  // last reload until the next one.
  prefix.SetIni("sistema", "Porta", "COM12");
  api.Kelunord_FI_FechaPortaSerial();
  EXPECT_EQ(api.Kelunord_FI_AbrePortaSerial(), 1);
  api.Kelunord_FI_FechaPortaSerial();
  api.Kelunord_FI_ReloadINIFile();
  EXPECT_EQ(api.Kelunord_FI_AbrePortaSerial(), -5);
  unsetenv("KELUNORD_PREFIX");
}

// A stopping point holds the printer at the n-th call of a function, before
// or after its work, until the test lets it go; what the test changed
// meanwhile is met at once. A fault named at a point is met at that call.
TEST(VirtualPrinterLibrary, StopsAtTheNthCallOfAFunctionAndMeetsFaultsThere) {
  TestPrefix prefix;
  setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
  prefix.SetIni("sistema", "retorno", "0");
  prefix.SetIni("simulador", "Bobina", prefix.tapePath().string());
  driver::DriverLibrary library(KELUNORD_SIMULATOR_LIBRARY);
  const driver::DriverApi& api = library.Api();
  api.Kelunord_FI_ReloadINIFile();
  ASSERT_EQ(api.Kelunord_FI_AbrePortaSerial(), 1);
  auto sell = [&] {
    std::string code = "1", name = "ARROZ", tax = "01", kind = "I", qty = "1", price = "10,00", type = "$", off = "0";
    return api.Kelunord_FI_VendeItem(code.data(), name.data(), tax.data(), kind.data(), qty.data(), 2, price.data(),
                                     type.data(), off.data());
  };
  auto sold = [&] {
    const std::string tape = ReadFile(prefix.tapePath());
    size_t n = 0;
    for (size_t at = tape.find("ARROZ"); at != std::string::npos; at = tape.find("ARROZ", at + 1)) ++n;
    return n;
  };
  char none[] = "";
  ASSERT_EQ(api.Kelunord_FI_AbreCupom(none), 1);

  struct Row {
    const char* name;
    At at;
    size_t soldWhileHeld;  // of the two sales, the second one held
    bool switchedOffWhileHeld;
    int32_t heldAnswer;
  };
  const Row rows[] = {
      {"before the work", At::Before, 1, false, 1},
      {"after the work", At::After, 2, false, 1},
      {"switched off while held before the work", At::Before, 1, true, -6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const size_t start = sold();
    PrinterHold hold(prefix, "Kelunord_FI_VendeItem(", 2, r.at);
    ASSERT_EQ(sell(), 1);
    int32_t answer = 0;
    std::thread caller([&] { answer = sell(); });
    ASSERT_TRUE(hold.WaitHeld());
    EXPECT_EQ(sold() - start, r.soldWhileHeld);
    EXPECT_EQ(hold.HeldCall().rfind("Kelunord_FI_VendeItem(\"1\", \"ARROZ\"", 0), 0u) << hold.HeldCall();
    if (r.switchedOffWhileHeld) SetPrinterPower(prefix, false);
    hold.Release();
    caller.join();
    EXPECT_EQ(answer, r.heldAnswer);
    SetPrinterPower(prefix, true);
  }

  // Faults met at a named call: before it, that call meets it; after it, the next.
  const size_t start = sold();
  SetPrinterFaultAt(prefix, "Kelunord_FI_VendeItem", 2, At::Before, PrinterFault::PaperOut);
  EXPECT_EQ(sell(), 1);
  EXPECT_EQ(sell(), 1);  // refused: the status says paper out
  EXPECT_EQ(sold() - start, 1u);
  SetPrinterPaper(prefix, Paper::Loaded);
  SetPrinterFaultAt(prefix, "Kelunord_FI_VendeItem", 1, At::After, PrinterFault::PowerOff);
  EXPECT_EQ(sell(), 1);
  EXPECT_EQ(sell(), -6);
  EXPECT_EQ(sold() - start, 2u);
  SetPrinterPower(prefix, true);
  SetPrinterResultAt(prefix, "Kelunord_FI_VendeItem", 1, At::Before, -5);
  EXPECT_EQ(sell(), -5);
  EXPECT_EQ(sell(), -5);
  EXPECT_EQ(sold() - start, 2u);
  SetPrinterForcedResult(prefix, 0);
  ClearPrinterStop(prefix);
  EXPECT_EQ(sell(), 1);
  unsetenv("KELUNORD_PREFIX");
}

// What fd 2 receives while it lives.
class StderrCapture {
 public:
  StderrCapture() : saved_(dup(2)) {
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  std::string Stop() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    return ReadFile(file_);
  }
  ~StderrCapture() { Stop(); }

 private:
  TempDir dir_;
  fs::path file_ = dir_.path() / "stderr";
  int saved_;
};

// The tape, the journal and the return file lie where clients write too: a
// link planted there must never make the printer write into another file.
TEST(VirtualPrinterLibrary, NeverWritesThroughALinkPlantedInItsPlace) {
  TestPrefix prefix;
  setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
  prefix.SetIni("sistema", "retorno", "1");
  const fs::path journal = prefix.root() / "journal-link.txt";
  const fs::path tape = prefix.driveC() / "bobina.txt";
  const fs::path answer = prefix.driveC() / "R.txt";
  prefix.SetIni("simulador", "Bobina", "C:\\bobina.txt");
  driver::DriverLibrary library(KELUNORD_SIMULATOR_LIBRARY);
  const driver::DriverApi& api = library.Api();
  api.Kelunord_FI_ReloadINIFile();
  char name[] = "R.txt";
  api.Kelunord_FI_SetReturnFileName(name);
  ASSERT_EQ(api.Kelunord_FI_AbrePortaSerial(), 1);

  const struct {
    const char* what;
    fs::path entry;  // the name the printer writes
    bool hardLink;   // a second name of the outside file instead of a symbolic link
    int32_t result;  // of the call that writes there
    const char* says;
  } cases[] = {
      {"tape", tape, false, 1, "paper tape"},
      {"tape as a second name", tape, true, 1, "paper tape"},
      {"journal", journal, false, 1, "journal"},
      {"return file", answer, false, -8, "R.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path outside = prefix.root() / "outside.txt";
    WriteFile(outside, "root only\n");
    fs::remove(c.entry);
    if (c.hardLink)
      fs::create_hard_link(outside, c.entry);
    else
      fs::create_symlink(outside, c.entry);
    if (c.entry == journal) {
      prefix.SetIni("simulador", "Journal", journal.string());
      api.Kelunord_FI_ReloadINIFile();
    }
    StderrCapture err;
    const int32_t result = c.entry == answer ? [&] {
      Buffer coo(6);
      return api.Kelunord_FI_NumeroCupom(coo.data());
    }() : api.Kelunord_FI_LeituraX();
    const std::string said = err.Stop();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ReadFile(outside), "root only\n");
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("refused"), std::string::npos) << said;
    EXPECT_EQ(fs::is_symlink(c.entry), !c.hardLink);
    fs::remove(c.entry);
    fs::remove(outside);
    if (c.entry == journal) {
      prefix.SetIni("simulador", "Journal", prefix.journalPath().string());
      api.Kelunord_FI_ReloadINIFile();
    }
  }
  // With the links gone, all three are written again.
  EXPECT_EQ(api.Kelunord_FI_LeituraX(), 1);
  Buffer coo(6);
  EXPECT_EQ(api.Kelunord_FI_NumeroCupom(coo.data()), 1);
  EXPECT_NE(ReadFile(tape).find("LEITURA X"), std::string::npos);
  EXPECT_EQ(ReadFile(answer).size(), 8u);
  unsetenv("KELUNORD_PREFIX");
}

// The driver's contract: SetReturnFileName takes a file name, which the
// library writes into its Path directory. A name holding a directory or a
// drive fails the next answer (-8 and a line on stderr), wherever it points;
// a bare name lands in Path and nowhere else, writable by the printer alone.
TEST(VirtualPrinterLibrary, WritesItsReturnFileUnderABareNameIntoPathAndNowhereElse) {
  TestPrefix prefix;
  TempDir elsewhere;
  setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
  const fs::path pathDir = prefix.driveC() / "pdv";
  fs::create_directories(pathDir / "sub");
  prefix.SetIni("sistema", "retorno", "1");
  prefix.SetIni("sistema", "Path", "C:\\pdv");
  driver::DriverLibrary library(KELUNORD_SIMULATOR_LIBRARY);
  const driver::DriverApi& api = library.Api();
  api.Kelunord_FI_ReloadINIFile();
  ASSERT_EQ(api.Kelunord_FI_AbrePortaSerial(), 1);
  auto written = [&] {  // every R.txt anywhere
    std::vector<fs::path> found;
    for (const fs::path& root : {prefix.root(), elsewhere.path()})
      for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename() == "R.txt") found.push_back(e.path());
    return found;
  };
  const std::string hostPath = (elsewhere.path() / "R.txt").string();
  for (const std::string& name : {hostPath, std::string("C:\\R.txt"), std::string("C:\\pdv\\R.txt"),
                                  std::string("C:R.txt"), std::string("sub\\R.txt"), std::string("sub/R.txt"),
                                  std::string("\\\\servidor\\pdv\\R.txt"), std::string("..")}) {
    SCOPED_TRACE(name);
    std::string text = name;
    EXPECT_EQ(api.Kelunord_FI_SetReturnFileName(text.data()), 1);
    StderrCapture err;
    Buffer coo(6);
    EXPECT_EQ(api.Kelunord_FI_NumeroCupom(coo.data()), -8);
    const std::string said = err.Stop();
    EXPECT_NE(said.find("refused: " + name), std::string::npos) << said;
    EXPECT_EQ(written(), std::vector<fs::path>{});
  }
  char bare[] = "R.txt";
  api.Kelunord_FI_SetReturnFileName(bare);
  const mode_t mask = umask(0002);  // a umask that lets the group write
  Buffer coo(6);
  EXPECT_EQ(api.Kelunord_FI_NumeroCupom(coo.data()), 1);
  umask(mask);
  EXPECT_EQ(written(), std::vector<fs::path>{pathDir / "R.txt"});
  EXPECT_EQ(ReadFile(pathDir / "R.txt"), "000000\r\n");
  struct stat st {};
  ASSERT_EQ(lstat((pathDir / "R.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0022, 0u) << "others may write the answer";
  unsetenv("KELUNORD_PREFIX");
}

}  // namespace
}  // namespace kelunord::testing
