// The activity log with a size limit: a line that would take the log past it
// starts a new log, the old ones move up to the kept number, every line stays
// whole and in order, and nothing past the kept copies is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge/activity_log.h"
#include "temp_dir.h"

namespace kelunord::bridge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

struct SizeLimit {
  explicit SizeLimit(uint64_t bytes) { ActivityLog::SetSizeLimit(bytes); }
  ~SizeLimit() { ActivityLog::SetSizeLimit(0); }
};

TEST(ActivityLogRotation, KeepsTheNewestLinesWholeInTheKeptFiles) {
  TempDir dir;
  const std::string path = (dir.path() / "KelunordMonitor.log").string();
  SizeLimit limit(100);
  ActivityLog log(path);
  std::string all;
  for (int i = 0; i < 40; ++i) {  // 40 lines of 22 bytes: several rotations
    const std::string line = "Conteudo do arquivo " + std::string(i < 10 ? "0" : "") + std::to_string(i);
    log.Write(line);
    all += line + "\r\n";
  }
  std::string kept;
  for (int n = ActivityLog::kKeptOldLogs; n >= 1; --n) {
    const fs::path old = path + "." + std::to_string(n);
    ASSERT_TRUE(fs::exists(old)) << old;
    const std::string bytes = ReadFile(old);
    EXPECT_LE(bytes.size(), 100u) << old;
    EXPECT_GT(bytes.size(), 100u - 22u) << old << ": rotated before it was full";
    kept += bytes;
  }
  EXPECT_FALSE(fs::exists(path + "." + std::to_string(ActivityLog::kKeptOldLogs + 1)));
  kept += ReadFile(path);
  // The files, oldest first, hold the last lines written, each whole.
  ASSERT_LE(kept.size(), all.size());
  EXPECT_EQ(kept, all.substr(all.size() - kept.size()));
  EXPECT_EQ(kept.substr(0, 8), "Conteudo");
}

TEST(ActivityLogRotation, WithoutALimitTheLogGrows) {
  TempDir dir;
  const std::string path = (dir.path() / "KelunordMonitor.log").string();
  ActivityLog log(path);
  for (int i = 0; i < 50; ++i) log.Write(std::string(40, 'x'));
  EXPECT_EQ(fs::file_size(path), 50u * 42u);
  EXPECT_FALSE(fs::exists(path + ".1"));
}

}  // namespace
}  // namespace kelunord::bridge
