// The headless monitor serving real command files on a temporary prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "job_cycle.h"
#include "monitor_process.h"
#include "platform/dir_lock.h"

namespace kelunord::testing {
namespace {

using namespace std::chrono_literals;

class BridgeE2E : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> args = {}) {
    monitor_ = std::make_unique<MonitorProcess>(prefix_, std::move(args));
    ASSERT_TRUE(monitor_->WaitReady()) << monitor_->Stderr();
  }
  std::filesystem::path C(const std::string& name) const { return prefix_.driveC() / name; }
  // The activity log on, in the prefix where it lies on this system.
  void LogActivity() {
    WriteFile(prefix_.root() / "system.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n\"ArqLog\"=dword:00000001\r\n");
  }
  std::string LogText() const {
    const std::filesystem::path log = prefix_.root() / "KelunordMonitor.log";
    return std::filesystem::exists(log) ? ReadFile(log) : std::string();
  }
  bool WaitForLog(const std::string& text) const {
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
      if (LogText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  std::string Serve(const std::string& file, const std::string& request) {
    WriteFile(C(file + ".tmp"), request);
    std::filesystem::rename(C(file + ".tmp"), C(file));
    EXPECT_TRUE(WaitForRemoval(C(file), 30s));
    if (!WaitForFile(C("Status.txt"), 30s)) return "<no Status.txt>";
    return ReadFile(C("Status.txt"));
  }
  TestPrefix prefix_;
  std::unique_ptr<MonitorProcess> monitor_;
};

TEST_F(BridgeE2E, AnswersLeituraXWithStatusAndShutsDownCleanly) {
  Start();
  EXPECT_EQ(Serve("Zarovi32.cmd", "45|"), "6,0,0\r\n");
  EXPECT_EQ(monitor_->Stop(), 0);
  auto journal = prefix_.JournalLines();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "Kelunord_FI_LeituraX()"), journal.end());
  EXPECT_EQ(journal.back(), "Kelunord_FI_FechaPortaSerial()");
  // The shutdown duties put the driver INI keys back to "0".
  std::string ini = ReadFile(prefix_.iniPath());
  EXPECT_NE(ini.find("retorno=0\r\n"), std::string::npos);
  EXPECT_NE(ini.find("ConfigRede=0\r\n"), std::string::npos);
}

TEST_F(BridgeE2E, UpperCaseCommandFileIsServed) {
  Start();
  EXPECT_EQ(Serve("ZAROVI32.CMD", "3|CLIENTE|"), "6,0,0\r\n");
  auto journal = prefix_.JournalLines();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "Kelunord_FI_AbreCupom(\"CLIENTE\")"), journal.end());
}

TEST_F(BridgeE2E, FileHeldOpenByItsWriterWaitsUntilClosed) {
  LogActivity();
  Start();
  {
    std::ofstream writer(C("Zarovi32.cmd"), std::ios::binary);
    writer << "45|";
    writer.flush();
    // Refused for its writer (no read lease while it is open for writing), and
    // still refused by the cycles after.
    ASSERT_TRUE(WaitForLog("Erro de leitura ..........: COD001")) << LogText();
    ASSERT_TRUE(WaitForWholeCycle(prefix_.driveC()));
    EXPECT_TRUE(std::filesystem::exists(C("Zarovi32.cmd")));
    EXPECT_FALSE(std::filesystem::exists(C("Status.txt")));
  }
  EXPECT_TRUE(WaitForRemoval(C("Zarovi32.cmd")));
  ASSERT_TRUE(WaitForFile(C("Status.txt")));
  EXPECT_EQ(ReadFile(C("Status.txt")), "6,0,0\r\n");
}

TEST_F(BridgeE2E, ReadOnlyCommandFileIsNeverExecuted) {
  LogActivity();
  Start();
  // Made read-only before it takes its name: the monitor never sees it writable.
  WriteFile(C("pedido.tmp"), "45|");
  chmod(C("pedido.tmp").c_str(), 0444);
  std::filesystem::rename(C("pedido.tmp"), C("Zarovi32.cmd"));
  // Read, then not taken out of the directory, and the cycle that read it over.
  ASSERT_TRUE(WaitForLog("Arquivo deletado..........: NAO")) << LogText();
  ASSERT_TRUE(WaitForWholeCycle(prefix_.driveC()));
  EXPECT_TRUE(std::filesystem::exists(C("Zarovi32.cmd")));
  EXPECT_FALSE(std::filesystem::exists(C("Status.txt")));
  auto journal = prefix_.JournalLines();
  EXPECT_EQ(std::find(journal.begin(), journal.end(), "Kelunord_FI_LeituraX()"), journal.end());
}

TEST_F(BridgeE2E, PortThatDoesNotOpenExitsWithThePortMessage) {
  prefix_.SetIni("sistema", "Porta", "COM12");
  // Built here instead of through Start, which would fail the test when the monitor does not
  // become ready; this one is expected to exit by itself with 1.
  MonitorProcess monitor(prefix_);
  EXPECT_EQ(monitor.Wait(), 1);
  EXPECT_NE(monitor.Stderr().find("Não foi possível abrir a porta de comunicação \"COM1\""), std::string::npos);
}

TEST_F(BridgeE2E, SecondMonitorOnTheSameDirectoryRefuses) {
  Start();
  // Marks where the first monitor's journal lines end, so that the count below looks only at what
  // was added after the second one started.
  const size_t opens = prefix_.JournalLines().size();
  MonitorProcess second(prefix_);
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(second.Stderr().find("Outro Kelunord MONITOR já atende o diretório \"C:\\\""), std::string::npos)
      << second.Stderr();
  // The refused one never opened the port nor gave the driver library back.
  auto journal = prefix_.JournalLines();
  EXPECT_EQ(std::count(journal.begin() + static_cast<long>(opens), journal.end(), "Kelunord_FI_AbrePortaSerial()"), 0);
  // Shutdown writes retorno=0, so its absence shows that the refused process left without doing
  // the shutdown duties under the running one.
  EXPECT_EQ(ReadFile(prefix_.iniPath()).find("retorno=0"), std::string::npos);
  EXPECT_EQ(Serve("Zarovi32.cmd", "45|"), "6,0,0\r\n");  // the first one serves on
}

TEST_F(BridgeE2E, VanishedWatchDirectoryResumesWhenBack) {
  Start();
  std::filesystem::path moved = prefix_.root() / "drive_c.away";
  std::filesystem::rename(prefix_.driveC(), moved);
  // A cycle that finds the directory gone lets go of the lock it held there.
  bool letGo = false;
  for (auto end = std::chrono::steady_clock::now() + 30s; !letGo && std::chrono::steady_clock::now() < end;) {
    try {
      platform::DirectoryLock probe(moved.string());
      letGo = true;
    } catch (const platform::DirectoryLocked&) {
      std::this_thread::sleep_for(5ms);
    }
  }
  ASSERT_TRUE(letGo);
  std::filesystem::rename(moved, prefix_.driveC());
  EXPECT_EQ(Serve("Zarovi32.cmd", "45|"), "6,0,0\r\n");
}

}  // namespace
}  // namespace kelunord::testing
