// A full disk: a request runs only when its answer has room, and a request
// that ran is answered even when the disk filled up during the driver call.
#include <gtest/gtest.h>

#include "bridge/UnitComandos.h"
#include "recording_driver.h"
#include "small_tmpfs.h"

namespace kelunord::bridge {
namespace {

namespace fs = std::filesystem;
using driver::DriverFnId;
using testing::ReadFile;
using testing::RecordingDriver;
using testing::SmallTmpfs;
using testing::WriteFile;

TEST(FullDisk, RequestRunsOnlyWithRoomForItsAnswer) {
  SmallTmpfs disk(64 * 1024);
  if (!disk.Unavailable().empty()) GTEST_SKIP() << disk.Unavailable();
  const fs::path log = disk.path() / "monitor.log";
  RecordingDriver drv;
  CommandBridge bridge(drv.Api(), ActivityLog(log.string()));
  bridge.Flags().logEnabled = true;
  const std::string dir = disk.path().string();
  const struct {
    const char* file;
    const char* request;
    const char* status;
  } cases[] = {
      {"Zarovi32.cmd", "45|", "6,0,0\r\n"},
      {"Rerivu.cmd", "XY6|", "006000000\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    drv.calls.clear();
    drv.onCall = nullptr;
    WriteFile(disk.path() / c.file, c.request);
    fs::remove(disk.path() / "Status.txt");  // deleting the old answer would make room
    disk.Fill();
    bridge.ProcessCommandFiles(dir);
    EXPECT_TRUE(drv.CommandCalls().empty());  // no room: not executed ...
    EXPECT_TRUE(fs::exists(disk.path() / c.file));  // ... and left for a later cycle
    EXPECT_FALSE(fs::exists(disk.path() / "Status.txt"));

    // Room for the answer now, but the disk fills up while the driver works.
    disk.Free();
    drv.onCall = [&](DriverFnId id) {
      if (id == DriverFnId::Kelunord_FI_LeituraX) disk.Fill();
    };
    bridge.ProcessCommandFiles(dir);
    EXPECT_EQ(drv.CommandCalls(), std::vector<std::string>{"Kelunord_FI_LeituraX()"});
    EXPECT_FALSE(fs::exists(disk.path() / c.file));
    EXPECT_EQ(ReadFile(disk.path() / "Status.txt"), c.status);
    disk.Free();
  }
  for (const auto& e : fs::directory_iterator(disk.path()))
    EXPECT_NE(e.path().filename().string().rfind(".kelunord-", 0), 0u) << "left behind: " << e.path();
}

}  // namespace
}  // namespace kelunord::bridge
