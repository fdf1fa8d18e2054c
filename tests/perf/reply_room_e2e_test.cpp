// A reply's room made ahead by a monitor that was then killed: the next
// monitor removes it when it takes the directory.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor_process.h"
#include "temp_dir.h"

namespace kelunord::bridge {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".kelunord-")) names.push_back(e.path().filename().string());
  return names;
}

// One request through the real monitor, answered.
void Serve(const testing::TestPrefix& prefix) {
  const fs::path status = prefix.driveC() / "Status.txt";
  fs::remove(status);
  WriteFile(prefix.driveC() / "Zarovi32.cmd", "45|\r\n");
  ASSERT_TRUE(testing::WaitForFile(status));
}

TEST(ReplyRoom, OneLeftByAKilledMonitorIsRemovedByTheNext) {
  testing::TestPrefix prefix;
  std::vector<std::string> left;
  {
    testing::MonitorProcess killed(prefix);
    ASSERT_TRUE(killed.WaitReady()) << killed.Stderr();
    Serve(prefix);
    ASSERT_TRUE(testing::WaitForRemoval(prefix.driveC() / "Zarovi32.cmd"));
    ::kill(killed.pid(), SIGKILL);
    killed.Wait();
    left = Temporaries(prefix.driveC());
    ASSERT_EQ(left.size(), 1u);
  }
  testing::MonitorProcess next(prefix);
  ASSERT_TRUE(next.WaitReady()) << next.Stderr();
  Serve(prefix);
  const std::vector<std::string> now = Temporaries(prefix.driveC());
  EXPECT_EQ(std::count(now.begin(), now.end(), left[0]), 0);
  EXPECT_LE(now.size(), 1u);  // at most its own room ahead
}

}  // namespace
}  // namespace kelunord::bridge
