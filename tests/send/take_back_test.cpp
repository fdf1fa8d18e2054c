// Taking a published request back: only the very file that was published is
// removed; another client's file under the same name stays.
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

}  // namespace
}  // namespace kelunord::testing
