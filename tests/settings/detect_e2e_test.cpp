// kelunord-monitor --detect against the virtual printer plugged into a port
// of the test's choosing: each port is tried through the driver and said why
// not, the configured port is kept, and a serving monitor's port is let be.
#include <gtest/gtest.h>

#include "monitor_process.h"
#include "platform/ini_file.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

struct DetectRun {
  int status;
  std::string out, err;
};

DetectRun Detect(const TestPrefix& prefix) {
  MonitorProcess run(prefix, {"--detect"});
  DetectRun r;
  r.status = run.Wait(std::chrono::seconds(30));
  r.out = run.Stdout();
  r.err = run.Stderr();
  return r;
}

TEST(DetectE2E, EachPortIsTriedAndThePrinterFoundWhereItsCableIs) {
  const std::string nothing = "nada responde: nenhuma impressora nesta porta, ou ela está desligada ou com o cabo solto";
  struct Row {
    const char* name;
    const char* plugged;  // PortaImpressora
    bool on;
    int status;
    std::vector<std::string> lines;  // in the report, in order
  };
  const Row rows[] = {
      {"on another port", "COM3", true, 0,
       {"COM1: " + nothing, "COM2: " + nothing, "COM3: impressora encontrada", "COM4: " + nothing,
        "A impressora está em COM3; a porta configurada é COM1.", "Para usá-la: kelunord-monitor --set COM=COM3"}},
      {"on the configured port", "com1", true, 0,
       {"COM1: impressora encontrada", "COM2: " + nothing, "A impressora está em COM1, a porta configurada."}},
      {"switched off", "COM1", false, 1, {"COM1: " + nothing, "COM9: " + nothing, "Nenhuma impressora respondeu"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestPrefix prefix;
    prefix.SetIni("simulador", "PortaImpressora", r.plugged);
    SetPrinterPower(prefix, r.on);
    const DetectRun run = Detect(prefix);
    EXPECT_EQ(run.status, r.status) << run.err;
    size_t at = 0;
    for (const std::string& line : r.lines) {
      const size_t found = run.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\n" << run.out;
      if (found != std::string::npos) at = found + line.size();
    }
    // The driver's port is the configured one again.
    EXPECT_EQ(platform::ReadProfileString(prefix.iniPath().string(), "sistema", "Porta").value_or(""), "COM1");
  }
}

TEST(DetectE2E, RefusedWhileAMonitorServesThePrinter) {
  TestPrefix prefix;
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  const size_t calls = prefix.JournalLines().size();
  const DetectRun run = Detect(prefix);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("pare-o antes de procurá-la"), std::string::npos) << run.err;
  EXPECT_EQ(prefix.JournalLines().size(), calls);  // the printer was not touched
  EXPECT_EQ(monitor.Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
