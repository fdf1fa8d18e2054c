// The driver's Path directory read through its INI file's stamp: every change
// of the file is seen, also a second write in the clock tick of the first
// that leaves its size, and the file is not read while it stays the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/driver_path.h"
#include "platform/files.h"
#include "temp_dir.h"

namespace kelunord::driver {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

std::string Ini(const std::string& dir) { return "[sistema]\r\nPath=" + dir + "\r\n"; }

class DriverPathTest : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path ini = dir.path() / "zarovi32.ini";
  int64_t now = 0;  // the clock the reader sees
  DriverPath reader{ini.string(), [this] { return now; }};
  int64_t Modified() { return platform::StampOf(ini.string())->modifiedNs; }
};

TEST_F(DriverPathTest, AChangeIsSeenAlsoWithinTheTickOfTheWriteBefore) {
  WriteFile(ini, Ini("C:\\PDV1"));
  const auto first = fs::last_write_time(ini);
  now = Modified();  // just written
  EXPECT_EQ(reader.Get(), "C:\\PDV1");
  // Written again in the same tick: the same size and time stamp. The file
  // was too new for its stamp to be trusted.
  WriteFile(ini, Ini("C:\\PDV2"));
  fs::last_write_time(ini, first);
  EXPECT_EQ(reader.Get(), "C:\\PDV2");
  WriteFile(ini, Ini("C:\\CAIXA-LONGO"));
  now = Modified() + 10'000'000'000;
  EXPECT_EQ(reader.Get(), "C:\\CAIXA-LONGO");
  fs::remove(ini);
  EXPECT_EQ(reader.Get(), "");  // no file: the caller's default
  WriteFile(ini, Ini("C:\\PDV3"));
  EXPECT_EQ(reader.Get(), "C:\\PDV3");
}

TEST_F(DriverPathTest, ASettledFileIsReadOnceUntilItChanges) {
  WriteFile(ini, Ini("C:\\PDV1"));
  now = Modified() + 10'000'000'000;
  EXPECT_EQ(reader.Get(), "C:\\PDV1");
  // Rewritten in place with the same size and time stamp: the same stamp, so
  // the reader keeps what it read.
  const auto written = fs::last_write_time(ini);
  WriteFile(ini, Ini("C:\\PDV2"));
  fs::last_write_time(ini, written);
  EXPECT_EQ(reader.Get(), "C:\\PDV1");
  WriteFile(ini, Ini("C:\\PDV22"));  // another size
  EXPECT_EQ(reader.Get(), "C:\\PDV22");
}

}  // namespace
}  // namespace kelunord::driver
