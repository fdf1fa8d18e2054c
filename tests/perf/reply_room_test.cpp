// The room of the next Status.txt, made once an answer is out: it is there
// between requests and never answers into a directory the bridge has left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/UnitComandos.h"
#include "recording_driver.h"
#include "temp_dir.h"

namespace kelunord::bridge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RecordingDriver;
using testing::TempDir;
using testing::WriteFile;

// The monitor's temporary files in dir (a reply's room not yet published).
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".kelunord-")) names.push_back(e.path().filename().string());
  return names;
}

TEST(ReplyRoom, IsMadeAfterAnAnswerAndNeverAnswersInADirectoryLeft) {
  TempDir first, second, logs;
  RecordingDriver drv;
  CommandBridge bridge(drv.Api(), ActivityLog((logs.path() / "monitor.log").string()));
  WriteFile(first.path() / "Zarovi32.cmd", "45|\r\n");
  bridge.ProcessCommandFiles(first.str());
  EXPECT_EQ(ReadFile(first.path() / "Status.txt"), "6,0,0\r\n");
  EXPECT_EQ(Temporaries(first.path()).size(), 1u);  // the next answer's room, ahead

  fs::remove(first.path() / "Status.txt");
  WriteFile(second.path() / "Zarovi32.cmd", "45|\r\n");
  bridge.ProcessCommandFiles(second.str());
  EXPECT_EQ(ReadFile(second.path() / "Status.txt"), "6,0,0\r\n");
  EXPECT_FALSE(fs::exists(first.path() / "Status.txt"));
  EXPECT_TRUE(Temporaries(first.path()).empty());
  EXPECT_EQ(Temporaries(second.path()).size(), 1u);

  // Back in the first: answered there, from a room made there.
  WriteFile(first.path() / "Zarovi32.cmd", "45|\r\n");
  bridge.ProcessCommandFiles(first.str());
  EXPECT_EQ(ReadFile(first.path() / "Status.txt"), "6,0,0\r\n");
  EXPECT_TRUE(Temporaries(second.path()).empty());
}

}  // namespace
}  // namespace kelunord::bridge
