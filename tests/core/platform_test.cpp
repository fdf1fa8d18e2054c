// The stand-ins for Windows: path mapping, case-insensitive names, profile files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "platform/case_insensitive.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/own_file.h"
#include "platform/text_1252.h"
#include "temp_dir.h"

namespace kelunord::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(ToHostPath, MapsDrivesIntoThePrefixAndKeepsHostPaths) {
  TempDir prefix;
  setenv("KELUNORD_PREFIX", prefix.str().c_str(), 1);
  const fs::path c = prefix.path() / "drive_c";
  const struct {
    const char* in;
    fs::path out;
  } cases[] = {
      {"C:\\", c},
      {"C:\\\\Zarovi32.cmd", c / "Zarovi32.cmd"},
      {"c:\\Pdv\\Caixa1\\Status.txt", c / "Pdv" / "Caixa1" / "Status.txt"},
      {"D:\\x", prefix.path() / "drive_d" / "x"},
      {"C:", c},
      {"/srv/pdv\\Zarovi32.cmd", "/srv/pdv/Zarovi32.cmd"},
      {"/srv/pdv", "/srv/pdv"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.in);
    EXPECT_EQ(ToHostPath(t.in), t.out);
  }
  EXPECT_TRUE(fs::is_directory(ToHostPath(SystemDirectory())));
  unsetenv("KELUNORD_PREFIX");
}

TEST(ResolveCaseless, FindsAnEntryInAnotherCaseAndReplacesIt) {
  TempDir dir;
  WriteFile(dir.path() / "ZAROVI32.CMD", "45|");
  EXPECT_TRUE(FileExists((dir.path() / "Zarovi32.cmd").string()));
  EXPECT_EQ(ReadFileShared((dir.path() / "zarovi32.cmd").string(), 3).bytes, "45|");
  WriteFileReplacing((dir.path() / "zarovi32.CMD").string(), "new");
  EXPECT_EQ(ReadFile(dir.path() / "ZAROVI32.CMD"), "new");  // one entry, its spelling kept
  EXPECT_TRUE(DeleteFileAt((dir.path() / "Zarovi32.Cmd").string()));
  EXPECT_FALSE(fs::exists(dir.path() / "ZAROVI32.CMD"));
  EXPECT_FALSE(DeleteFileAt((dir.path() / "Zarovi32.Cmd").string()));
}

TEST(ReadFileShared, OpensOnlyOrdinaryFilesWithinTheBound) {
  TempDir dir, outside;
  WriteFile(outside.path() / "alvo", "45|");
  const fs::path entry = dir.path() / "Zarovi32.cmd";
  enum Outcome { kRead, kNotRegular, kTooLarge };
  const struct {
    const char* name;
    std::function<void()> plant;
    Outcome outcome;
  } cases[] = {
      {"ordinary file at the bound", [&] { WriteFile(entry, std::string(16, 'x')); }, kRead},
      {"one byte over the bound", [&] { WriteFile(entry, std::string(17, 'x')); }, kTooLarge},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(entry.c_str(), 0666), 0); }, kNotRegular},
      {"symlink to an ordinary file", [&] { fs::create_symlink(outside.path() / "alvo", entry); }, kNotRegular},
      {"directory", [&] { fs::create_directory(entry); }, kNotRegular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(entry);
    c.plant();
    EXPECT_EQ(FileExists(entry.string()), c.outcome != kNotRegular);
    EXPECT_EQ(StampOf(entry.string()).has_value(), c.outcome != kNotRegular);
    for (auto read : {std::function<void()>([&] { ReadFileShared(entry.string(), 16); }),
                      std::function<void()>([&] { ReadRegularFile(entry.string(), 16); })}) {
      switch (c.outcome) {
        case kRead: EXPECT_NO_THROW(read()); break;
        case kNotRegular: EXPECT_THROW(read(), FileNotRegular); break;
        case kTooLarge: EXPECT_THROW(read(), FileTooLarge); break;
      }
    }
  }
}

// A file read back from where other users write: only an ordinary file of
// this user's, with one name and no write access for others, within the bound.
TEST(ReadOwnFile, OnlyThisUsersSingleNamedFileThatNobodyElseMayWrite) {
  TempDir dir, outside;
  const fs::path alvo = outside.path() / "alvo";
  WriteFile(alvo, "segredo");
  const fs::path entry = dir.path() / "RetornoHttp.txt";
  auto own = [&](const std::string& bytes, mode_t mode) {
    WriteFile(entry, bytes);
    chmod(entry.c_str(), mode);
  };
  enum Outcome { kRead, kMissing, kNotRegular, kNotOwn, kTooLarge };
  const struct {
    const char* name;
    std::function<void()> plant;
    Outcome outcome;
    bool needsRoot = false;
  } cases[] = {
      {"own file at the bound, owner and group may read", [&] { own("0001,2\r\n", 0640); }, kRead},
      {"missing", [] {}, kMissing},
      {"one byte over the bound", [&] { own(std::string(9, 'x'), 0600); }, kTooLarge},
      {"symlink to an own file", [&] { fs::create_symlink(alvo, entry); }, kNotRegular},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0); }, kNotRegular},
      {"directory", [&] { fs::create_directory(entry); }, kNotRegular},
      {"second name of another file", [&] { fs::create_hard_link(alvo, entry); }, kNotOwn},
      {"group may write", [&] { own("x", 0660); }, kNotOwn},
      {"others may write", [&] { own("x", 0606); }, kNotOwn},
      {"another user's file",
       [&] {
         own("x", 0600);
         ASSERT_EQ(chown(entry.c_str(), 65534, 65534), 0);
       },
       kNotOwn, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;  // only root gives a file away
    fs::remove_all(entry);
    c.plant();
    auto read = [&] { return ReadOwnFile(entry.string(), 8); };
    switch (c.outcome) {
      case kRead: EXPECT_EQ(read(), "0001,2\r\n"); break;
      case kMissing: EXPECT_THROW(read(), FileOpenError); break;
      case kNotRegular: EXPECT_THROW(read(), FileNotRegular); break;
      case kNotOwn: EXPECT_THROW(read(), NotOwnFile); break;
      case kTooLarge: EXPECT_THROW(read(), FileTooLarge); break;
    }
  }
}

TEST(WriteProfileString, EditsOneKeyAndKeepsEveryOtherLine) {
  const struct {
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {nullptr, "sistema", "retorno", "1", "[sistema]\r\nretorno=1\r\n"},
      {"[Sistema]\r\nRetorno=0\r\nPorta=COM1\r\n", "sistema", "retorno", "1",
       "[Sistema]\r\nRetorno=1\r\nPorta=COM1\r\n"},
      {"; driver\n[sistema]\nPorta = COM2\n\n[outra]\nx=1\n", "SISTEMA", "Path", "C:\\",
       "; driver\r\n[sistema]\r\nPorta = COM2\r\nPath=C:\\\r\n\r\n[outra]\r\nx=1\r\n"},
      {"[outra]\r\nretorno=9\r\n", "sistema", "retorno", "1", "[outra]\r\nretorno=9\r\n[sistema]\r\nretorno=1\r\n"},
      {"[sistema]\r\n;retorno=9\r\nretorno =5\r\n", "sistema", "retorno", "", "[sistema]\r\n;retorno=9\r\nretorno=\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    TempDir dir;
    const std::string file = (dir.path() / "zarovi32.ini").string();
    if (c.before) WriteFile(file, c.before);
    WriteProfileString(file, c.section, c.key, c.value);
    EXPECT_EQ(ReadFile(file), c.after);
    EXPECT_EQ(ReadProfileString(file, c.section, c.key), std::optional<std::string>(c.value));
  }
}

TEST(WriteProfileString, RefusesLineBreaksAndUnwritableFiles) {
  TempDir dir;
  const std::string file = (dir.path() / "zarovi32.ini").string();
  WriteFile(file, "[sistema]\r\nPath=C:\\\r\n");
  for (auto [s, k, v] : {std::tuple{"sistema", "Path", "C:\\\r\n[x]"}, {"sistema", "Pa\nth", "1"}, {"a\rb", "k", "1"}}) {
    EXPECT_THROW(WriteProfileString(file, s, k, v), IniWriteError);
  }
  EXPECT_EQ(ReadFile(file), "[sistema]\r\nPath=C:\\\r\n");
  EXPECT_THROW(WriteProfileString((dir.path() / "missing" / "x.ini").string(), "s", "k", "v"), IniWriteError);
}

// Windows-1252 both ways: strict for what goes to the driver, lossy and with
// U+FFFD for what is only shown.
TEST(Text1252, BothWays) {
  const struct {
    std::string utf8;
    std::optional<std::string> cp1252;
    std::string lossy;
  } texts[] = {
      {"ARROZ", "ARROZ", "ARROZ"},
      {"Açúcar €", "A\xE7\xFA" "car \x80", "A\xE7\xFA" "car \x80"},
      {"“aspas”", "\x93" "aspas\x94", "\x93" "aspas\x94"},
      {"日本 ok", std::nullopt, "?? ok"},
      {"\xC3", std::nullopt, "?"},                  // cut short
      {"\xC0\xAF", std::nullopt, "??"},             // overlong
      {"\xED\xA0\x80", std::nullopt, "???"},        // surrogate
      {"\xC2\x81", "\x81", "\x81"},                // an unassigned byte round-trips as its control
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.utf8);
    EXPECT_EQ(Utf8ToWindows1252(t.utf8), t.cp1252);
    EXPECT_EQ(Utf8ToWindows1252Lossy(t.utf8), t.lossy);
    if (t.cp1252) {
      EXPECT_EQ(Windows1252ToUtf8(*t.cp1252), t.utf8);
    }
  }
  EXPECT_EQ(Windows1252ToUtf8("\xC9\x81", Unassigned::AsReplacement), "É\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kelunord::platform
