// The headless loop's wake, in process: with the timer's next tick an hour
// away, a command file that appears is served at once, and only by the wake.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "app/headless_host.h"
#include "bridge/UnitComandos.h"
#include "bridge/run_control.h"
#include "recording_driver.h"
#include "temp_dir.h"

namespace kelunord::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFile;
using testing::RecordingDriver;
using testing::TempDir;
using testing::WriteFile;

constexpr int kGenerousMs = 10000;  // only a failure waits this long

class ServeLoopTest : public ::testing::Test {
 protected:
  explicit ServeLoopTest(std::chrono::milliseconds interval = 1h)
      : watchDir(dir.str()), bridge(drv.Api(), bridge::ActivityLog((dir.path() / "monitor.log").string())),
        timer(interval), control(bridge, timer) {}

  void StartLoop(bool wake) {
    loop = std::make_unique<ServeLoop>(control, timer, watchDir, wake);
    ASSERT_TRUE(control.Start(watchDir));
  }
  fs::path W(const std::string& name) const { return dir.path() / name; }
  // Written under another name and renamed into place, as a careful client does.
  void Drop(const std::string& name, const std::string& request) {
    WriteFile(W("client.tmp"), request);
    fs::rename(W("client.tmp"), W(name));
  }
  bool Called(const std::string& call) const {
    for (const auto& c : drv.CommandCalls())
      if (c == call) return true;
    return false;
  }

  TempDir dir;
  std::string watchDir;
  RecordingDriver drv;
  bridge::CommandBridge bridge;
  HeadlessTimer timer;
  bridge::RunControl control;
  std::unique_ptr<ServeLoop> loop;
};

TEST_F(ServeLoopTest, CommandFileIsServedWithoutATick) {
  const struct {
    const char* how;
    std::function<void()> appear;
    const char* call;
  } cases[] = {
      {"renamed into place", [this] { Drop("Zarovi32.cmd", "45|"); }, "Kelunord_FI_LeituraX()"},
      {"another case", [this] { Drop("ZAROVI32.CMD", "45|"); }, "Kelunord_FI_LeituraX()"},
      {"written in place and closed", [this] { WriteFile(W("Zarovi32.cmd"), "45|"); },
       "Kelunord_FI_LeituraX()"},
      {"hard link of a written file",
       [this] {
         WriteFile(W("client.tmp"), "45|");
         fs::create_hard_link(W("client.tmp"), W("Zarovi32.cmd"));
       },
       "Kelunord_FI_LeituraX()"},
      {"legacy", [this] { Drop("Rerivu.cmd", "0022|"); }, "Kelunord_FI_AcionaGaveta()"},
  };
  StartLoop(true);
  ASSERT_TRUE(loop->Watching());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    drv.calls.clear();
    fs::remove(W("Status.txt"));
    c.appear();
    // A wake for the reply files the cycle itself writes must not count: the
    // first return is the cycle that served the request.
    ASSERT_EQ(loop->RunOnce(-1, kGenerousMs), ServeLoop::Outcome::Cycle);
    EXPECT_TRUE(Called(c.call));
    EXPECT_TRUE(fs::exists(W("Status.txt")));
    EXPECT_TRUE(timer.Enabled());
    fs::remove(W("client.tmp"));
  }
}

TEST_F(ServeLoopTest, WithoutTheWakeTheRequestWaitsForTheTick) {
  StartLoop(false);
  EXPECT_FALSE(loop->Watching());
  Drop("Zarovi32.cmd", "45|");
  EXPECT_EQ(loop->RunOnce(-1, 200), ServeLoop::Outcome::TimedOut);
  EXPECT_TRUE(fs::exists(W("Zarovi32.cmd")));
  EXPECT_FALSE(Called("Kelunord_FI_LeituraX()"));
}

TEST_F(ServeLoopTest, FileStillHeldByItsWriterWakesWhenClosed) {
  StartLoop(true);
  {
    std::ofstream writer(W("Zarovi32.cmd"), std::ios::binary);
    writer << "45|";
    writer.flush();
    // Created but not closed: a cycle now could only fail to read it.
    EXPECT_EQ(loop->RunOnce(-1, 200), ServeLoop::Outcome::TimedOut);
  }
  ASSERT_EQ(loop->RunOnce(-1, kGenerousMs), ServeLoop::Outcome::Cycle);
  EXPECT_TRUE(Called("Kelunord_FI_LeituraX()"));
  EXPECT_EQ(ReadFile(W("Status.txt")), "6,0,0\r\n");
}

TEST_F(ServeLoopTest, ReplacedDirectoryIsWatchedAgain) {
  StartLoop(true);
  TempDir elsewhere;
  fs::rename(dir.path(), elsewhere.path() / "old");
  fs::create_directory(dir.path());
  Drop("Zarovi32.cmd", "45|");  // before the new directory is watched: the re-arm looks once
  ASSERT_EQ(loop->RunOnce(-1, kGenerousMs), ServeLoop::Outcome::Cycle);
  EXPECT_TRUE(Called("Kelunord_FI_LeituraX()"));
  EXPECT_TRUE(loop->Watching());
  drv.calls.clear();
  Drop("Zarovi32.cmd", "45|");
  ASSERT_EQ(loop->RunOnce(-1, kGenerousMs), ServeLoop::Outcome::Cycle);
  EXPECT_TRUE(Called("Kelunord_FI_LeituraX()"));
}

TEST_F(ServeLoopTest, StopDescriptorEndsTheWait) {
  StartLoop(true);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(loop->RunOnce(fds[0], kGenerousMs), ServeLoop::Outcome::Stop);
  close(fds[0]);
  close(fds[1]);
}

class ServeLoopTickTest : public ServeLoopTest {
 protected:
  ServeLoopTickTest() : ServeLoopTest(20ms) {}
};

TEST_F(ServeLoopTickTest, WatchComesBackWithTheDirectory) {
  StartLoop(true);
  TempDir elsewhere;
  fs::rename(dir.path(), elsewhere.path() / "away");
  // Ticks go on while the directory is missing (their cycles find nothing).
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loop->RunOnce(-1, kGenerousMs), ServeLoop::Outcome::Cycle);
  EXPECT_FALSE(loop->Watching());
  fs::rename(elsewhere.path() / "away", dir.path());
  EXPECT_EQ(loop->RunOnce(-1, kGenerousMs), ServeLoop::Outcome::Cycle);
  EXPECT_TRUE(loop->Watching());
}

}  // namespace
}  // namespace kelunord::app
