// Taking a published request back, and taking it as the monitor: only the
// very file that was published, or read, is removed; another client's file
// under the same name stays.
#include <gtest/gtest.h>

#include "platform/publish.h"
#include "temp_dir.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using platform::TakeBack;

TEST(TakeBackFile, RemovesOnlyTheFileItPublished) {
  const struct {
    const char* what;
    bool replaced;  // another file came under the name after ours was taken
    bool taken;     // ours was taken and nothing came
    TakeBack result;
  } cases[] = {
      {"still ours", false, false, TakeBack::Removed},
      {"another client's", true, false, TakeBack::NotOwn},
      {"taken", false, true, TakeBack::Gone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path command = dir.path() / "Zarovi32.cmd";
    platform::OwnFile own;
    ASSERT_TRUE(platform::PublishFile(command, "45|", &own));
    EXPECT_FALSE(platform::PublishFile(command, "61|")) << "never replaces";
    if (c.replaced || c.taken) fs::remove(command);
    if (c.replaced) WriteFile(command, "61|");
    EXPECT_EQ(platform::TakeBackFile(command, own), c.result);
    EXPECT_EQ(fs::exists(command), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(ReadFile(command), "61|");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.replaced ? 1 : 0)
        << "nothing left aside";
  }
}

// The monitor removes a request only while it is the file it read: a client
// that took its request back and another that put a new one there in the
// meantime would otherwise lose theirs unread while the old one runs.
TEST(TakeFileRead, RemovesOnlyTheFileThatWasRead) {
  const struct {
    const char* what;
    void (*change)(const fs::path&);  // what happens between the read and the removal
    bool removed;
    const char* left;  // what stays under the name; nullptr: nothing
  } cases[] = {
      {"the file read", [](const fs::path&) {}, true, nullptr},
      {"another request since", [](const fs::path& p) { fs::remove(p); WriteFile(p, "61|"); }, false, "61|"},
      {"gone", [](const fs::path& p) { fs::remove(p); }, false, nullptr},
      {"read-only", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::group_read); }, false,
       "45|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path command = dir.path() / "Zarovi32.cmd";
    WriteFile(command, "45|");
    const platform::SharedRead read = platform::ReadFileShared(command.string(), 64);
    c.change(command);
    EXPECT_EQ(platform::TakeFileRead(command.string(), read), c.removed);
    EXPECT_EQ(fs::exists(command), c.left != nullptr);
    if (c.left) {
      EXPECT_EQ(ReadFile(command), c.left);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.left ? 1 : 0)
        << "nothing left aside";
  }
}

}  // namespace
}  // namespace kelunord::testing
