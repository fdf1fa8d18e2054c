// The driver INI writer on files it must not replace: a read-only INI raises
// and stays as it was; an INI reached through a symbolic link is written at
// the link's target and the link stays a link. Both platforms.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "temp_dir.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;

TEST(DriverIniFile, RefusedWritesRaiseAndLinksStayLinks) {
  const struct {
    const char* what;
    bool readOnly;
    bool linked;
  } cases[] = {
      {"plain file", false, false},
      {"read-only file", true, false},
      {"symbolic link", false, true},
      {"symbolic link to a read-only file", true, true},
  };
  const std::string before = "[sistema]\r\nretorno=0\r\nPorta=COM1\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir.path() / "real");
    fs::create_directories(dir.path() / "system32");
    const fs::path real = dir.path() / "real" / "zarovi32.ini";
    const fs::path name = c.linked ? dir.path() / "system32" / "zarovi32.ini" : real;
    WriteFile(real, before);
    const auto perms = c.readOnly ? fs::perms::owner_read | fs::perms::group_read
                                  : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(real, perms);
    if (c.linked) {
      std::error_code ec;
      fs::create_symlink(real, name, ec);
      if (ec) {  // Windows without the right to make links
        fs::permissions(real, fs::perms::owner_all);
        continue;
      }
    }
    const auto modeBefore = fs::status(real).permissions();

    if (c.readOnly) {
      EXPECT_THROW(platform::WriteProfileString(name.string(), "sistema", "retorno", "1"), platform::IniWriteError);
      EXPECT_EQ(ReadFile(real), before);
    } else {
      platform::WriteProfileString(name.string(), "sistema", "retorno", "1");
      EXPECT_EQ(ReadFile(real), "[sistema]\r\nretorno=1\r\nPorta=COM1\r\n");
    }
    EXPECT_EQ(fs::status(real).permissions(), modeBefore);
    if (c.linked) {
      EXPECT_TRUE(fs::is_symlink(name));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left";
    fs::permissions(real, fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace kelunord::testing
