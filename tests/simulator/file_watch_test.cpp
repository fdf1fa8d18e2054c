// The watch on the INI file: a change shows at the next look, also one that
// keeps the file's size and falls into the same clock tick as the last read;
// an unchanged file is not read again.
#include <gtest/gtest.h>

#include <fstream>

#include "simulator/file_watch.h"
#include "temp_dir.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kSecond = 1'000'000'000;

TEST(FileWatch, SeesEveryChangeAndOnlyChanges) {
  TempDir dir;
  const fs::path ini = dir.path() / "zarovi32.ini";
  int64_t now = 0;
  simulator::FileWatch watch(ini.string(), [&] { return now; });
  auto modified = [&] { return platform::StampOf(ini.string())->modifiedNs; };
  // Rewrites the file in place with as many bytes, keeping its time: a second
  // write within the same tick of a coarse clock.
  auto rewriteInTheSameTick = [&](const char* text) {
    const auto time = fs::last_write_time(ini);
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(ini, time);
  };

  EXPECT_TRUE(watch.Changed());  // the first look, no file
  EXPECT_FALSE(watch.Changed());
  WriteFile(ini, "Ligada=0\r\n");
  now = modified() + 10 * kSecond;
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
  WriteFile(ini, "Ligada=1\r\nPapel=0\r\n");
  now = modified();  // a look in the very tick of the write
  EXPECT_TRUE(watch.Changed());
  rewriteInTheSameTick("Ligada=1\r\nPapel=1\r\n");
  EXPECT_TRUE(watch.Changed());  // the same stamp, and still seen
  now += 10 * kSecond;
  EXPECT_TRUE(watch.Changed());  // one more read once the tick is over,
  EXPECT_FALSE(watch.Changed());  // then none until the next change
  fs::remove(ini);
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
}

// Unsure only within the volume's tick: on FAT a look 1.5 s after the write
// may still share its stamp with a second write; elsewhere it cannot.
TEST(FileWatch, UnsureOnlyWithinTheVolumesTick) {
  TempDir dir;
  const fs::path ini = dir.path() / "zarovi32.ini";
  WriteFile(ini, "Ligada=0\r\n");
  const int64_t written = platform::StampOf(ini.string())->modifiedNs;
  for (const auto& [tick, rereads] : {std::pair{2 * kSecond, true}, std::pair{kSecond / 200, false}}) {
    SCOPED_TRACE(tick);
    int64_t now = written + 3 * kSecond / 2;
    simulator::FileWatch watch(ini.string(), [&] { return now; }, tick);
    EXPECT_TRUE(watch.Changed());
    EXPECT_EQ(watch.Changed(), rereads);
  }
}

}  // namespace
}  // namespace kelunord::testing
