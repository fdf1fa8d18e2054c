// Hostile entries in the watch directory against the real monitor, running as
// root with the activity log on: none of them may block it, make it read or
// write outside the directory, or put another file's bytes into the log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "job_cycle.h"
#include "monitor_process.h"
#include "small_tmpfs.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSecret = "SEGREDO-DO-ALVO-7f3a9c";

class HostileEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove(BuiltProgram("KelunordMonitor.log"));
    WriteFile(outside_.path() / "alvo.txt", std::string(kSecret) + "|\r\n");  // a request-shaped root-only file
    chmod((outside_.path() / "alvo.txt").c_str(), 0600);
    secretBefore_ = Snapshot();
  }
  void TearDown() override { fs::remove(BuiltProgram("KelunordMonitor.log")); }

  void UseWatchDirectory(const fs::path& dir) {
    WriteFile(prefix_->root() / "system.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Kelunord\\VuvAvirer]\r\n"
              "\"Path\"=\"" + dir.string() + "\"\r\n\"ArqLog\"=dword:00000001\r\n");
    dir_ = dir;
  }
  void StartMonitor() {
    monitor_ = std::make_unique<MonitorProcess>(*prefix_);
    ASSERT_TRUE(monitor_->WaitReady()) << monitor_->Stderr();
  }
  // The activity log wherever this build keeps it (beside the program, or in the prefix).
  std::string LogText() const {
    std::string text;
    for (const fs::path& p : {BuiltProgram("KelunordMonitor.log"), prefix_->root() / "KelunordMonitor.log"})
      if (fs::exists(p)) text += ReadFile(p);
    return text;
  }
  bool WaitForLog(const std::string& text) const {
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
      if (LogText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Everything outside the watch directory that a hostile entry points at.
  std::string Snapshot() const {
    std::string s;
    for (const auto& e : fs::directory_iterator(outside_.path())) {
      struct stat st {};
      lstat(e.path().c_str(), &st);
      s += e.path().filename().string() + ":" + std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_mode) +
           ":" + ReadFile(e.path()) + "\n";
    }
    return s;
  }
  // A careful client: written under another name, renamed into place.
  std::string Serve(const std::string& file, const std::string& request) {
    WriteFile(dir_ / (file + ".client"), request);
    fs::rename(dir_ / (file + ".client"), dir_ / file);
    if (!WaitForFile(dir_ / "Status.txt", 30s)) return "<no Status.txt>";
    WaitForRemoval(dir_ / file, 30s);
    return ReadFile(dir_ / "Status.txt");
  }
  size_t Calls(const std::string& call) const {
    auto journal = prefix_->JournalLines();
    return static_cast<size_t>(std::count(journal.begin(), journal.end(), call));
  }
  // What every row must leave true: the monitor serves on, ends on SIGTERM,
  // changed nothing outside and logged none of the target's bytes.
  void ExpectUnharmed() {
    std::error_code ec;
    fs::remove(dir_ / "Status.txt", ec);
    EXPECT_EQ(Serve("Zarovi32.cmd", "45|"), "6,0,0\r\n");
    EXPECT_EQ(monitor_->Stop(), 0) << "SIGTERM did not end the monitor";
    EXPECT_EQ(Snapshot(), secretBefore_);
    EXPECT_EQ(LogText().find(kSecret), std::string::npos) << LogText();
    for (const char* reply : {"Status.txt", "retorno.txt", "Retorno.txt"}) {
      if (fs::is_regular_file(fs::symlink_status(dir_ / reply, ec))) {
        EXPECT_EQ(ReadFile(dir_ / reply).find(kSecret), std::string::npos) << reply;
      }
    }
  }

  std::unique_ptr<TestPrefix> prefix_ = std::make_unique<TestPrefix>();
  TempDir outside_;
  fs::path dir_;
  std::string secretBefore_;
  std::unique_ptr<MonitorProcess> monitor_;  // declared after the prefix it uses: ends first
};

TEST_F(HostileEntry, NeverBlocksReadsThroughOrWritesOutside) {
  const fs::path secret = outside_.path() / "alvo.txt";
  const struct {
    const char* name;
    std::function<void(const fs::path& dir)> plant;
    std::function<void(const fs::path& dir)> check;  // after a whole cycle, before the probe
  } rows[] = {
      {"FIFO as the command file", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "Zarovi32.cmd").c_str(), 0666), 0); },
       nullptr},
      {"FIFO as the legacy command file",
       [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "Rerivu.cmd").c_str(), 0666), 0); }, nullptr},
      {"symlink as the command file",
       [&](const fs::path& d) { fs::create_symlink(secret, d / "Zarovi32.cmd"); },
       [&](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "Zarovi32.cmd"));  // not there for the monitor: left alone
         EXPECT_FALSE(fs::exists(d / "Status.txt"));
         EXPECT_EQ(LogText().find("Abrindo"), std::string::npos);
       }},
      {"symlink as retorno.tmp of a legacy request",
       [&](const fs::path& d) {
         fs::create_symlink(secret, d / "retorno.tmp");
         WriteFile(d / "Rerivu.cmd", "XY6|");
       },
       nullptr},
      {"symlinks as the reply files",
       [&](const fs::path& d) {
         for (const char* reply : {"Status.txt", "retorno.txt"}) fs::create_symlink(secret, d / reply);
         WriteFile(d / "Rerivu.cmd", "XY6|");
       },
       nullptr},
      {"oversized command file",
       [](const fs::path& d) { WriteFile(d / "Zarovi32.cmd", "45|" + std::string((1 << 20) + 1, 'A')); },
       [&](const fs::path& d) {
         EXPECT_FALSE(fs::exists(d / "Zarovi32.cmd"));
         EXPECT_EQ(ReadFile(d / "Status.txt"), "0,0,0\r\n");  // the client is not left waiting
         EXPECT_EQ(Calls("Kelunord_FI_LeituraX()"), 0u);
         EXPECT_NE(LogText().find("Arquivo muito grande......: 1048580\r\n"), std::string::npos) << LogText();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    monitor_.reset();
    prefix_ = std::make_unique<TestPrefix>();  // a fresh machine for each row
    UseWatchDirectory(prefix_->driveC());
    StartMonitor();
    row.plant(dir_);
    ASSERT_TRUE(WaitForWholeCycle(dir_)) << "no cycle went past the entry";
    if (row.check) row.check(dir_);
    ExpectUnharmed();
    fs::remove(BuiltProgram("KelunordMonitor.log"));
  }
}

TEST_F(HostileEntry, FullDiskLeavesTheRequestUntilItsAnswerHasRoom) {
  SmallTmpfs disk(256 * 1024);
  if (!disk.Unavailable().empty()) GTEST_SKIP() << disk.Unavailable();
  UseWatchDirectory(disk.path());
  StartMonitor();
  // The request takes its name once the disk is full: a rename needs no room.
  WriteFile(disk.path() / "Zarovi32.cmd.client", "45|");
  disk.Fill();
  fs::rename(disk.path() / "Zarovi32.cmd.client", disk.path() / "Zarovi32.cmd");
  // Read, then left for a later cycle: no room for its answer.
  ASSERT_TRUE(WaitForLog("Erro ao gravar arquivo ...: COD005")) << LogText();
  ASSERT_TRUE(WaitForWholeCycle(disk.path()));
  EXPECT_TRUE(fs::exists(disk.path() / "Zarovi32.cmd"));  // waits, unexecuted
  EXPECT_FALSE(fs::exists(disk.path() / "Status.txt"));
  EXPECT_EQ(Calls("Kelunord_FI_LeituraX()"), 0u);
  disk.Free();
  ASSERT_TRUE(WaitForFile(disk.path() / "Status.txt", 30s));
  EXPECT_TRUE(WaitForRemoval(disk.path() / "Zarovi32.cmd", 30s));
  EXPECT_EQ(ReadFile(disk.path() / "Status.txt"), "6,0,0\r\n");
  EXPECT_EQ(Calls("Kelunord_FI_LeituraX()"), 1u);
  ExpectUnharmed();
}

}  // namespace
}  // namespace kelunord::testing
