// The caseless lookup keeps a directory's names instead of reading them at
// every call; whatever the directory goes through between two lookups, the
// second one answers what the directory holds then.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/case_insensitive.h"
#include "temp_dir.h"

namespace kelunord::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

int MaxQueuedEvents() {
  std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
  // Stands when the file cannot be opened, since extracting from a failed stream leaves n alone.
  int n = 16384;
  in >> n;
  return n;
}

TEST(CaselessCache, SeesEveryChangeBetweenLookups) {
  using Step = std::function<void(const fs::path&)>;
  const Step none = [](const fs::path&) {};
  const Step create = [](const fs::path& d) { WriteFile(d / "ZAROVI32.CMD", "45|"); };
  const struct {
    const char* what;
    Step before;        // before the first lookup
    Step change;        // between the two lookups
    const char* found;  // entry the second lookup names; "" for none
  } cases[] = {
      {"created", none, create, "ZAROVI32.CMD"},
      {"renamed into place", none,
       [](const fs::path& d) {
         // The wanted name appears through a move, not a creation, which inotify reports as a
         // different event.
         WriteFile(d / "client.tmp", "45|");
         fs::rename(d / "client.tmp", d / "zarovi32.CMD");
       },
       "zarovi32.CMD"},
      {"hard link", none,
       [](const fs::path& d) { fs::create_hard_link(d / "other0.txt", d / "ZAROVI32.cmd"); }, "ZAROVI32.cmd"},
      {"removed", create, [](const fs::path& d) { fs::remove(d / "ZAROVI32.CMD"); }, ""},
      {"renamed to another case", create,
       [](const fs::path& d) { fs::rename(d / "ZAROVI32.CMD", d / "zarovi32.cmd"); }, "zarovi32.cmd"},
      {"moved out", create, [](const fs::path& d) { fs::rename(d / "ZAROVI32.CMD", d / ".." / "elsewhere.cmd"); },
       ""},
      {"one of two spellings removed",
       [](const fs::path& d) {
         // Both spellings match the request, so removing one must lead the second lookup to the
         // other, not to "none".
         WriteFile(d / "ZAROVI32.CMD", "a");
         WriteFile(d / "zarovi32.CMD", "b");
       },
       [](const fs::path& d) { fs::remove(d / "ZAROVI32.CMD"); }, "zarovi32.CMD"},
      {"directory replaced", none,
       [](const fs::path& d) {
         // An inotify watch follows the inode, not the path: one set on the old directory would
         // say nothing of the file created in its replacement.
         fs::rename(d, d.string() + ".old");
         fs::create_directory(d);
         WriteFile(d / "ZAROVI32.CMD", "45|");
       },
       "ZAROVI32.CMD"},
      {"more changes than the event queue holds", none,
       [](const fs::path& d) {
         // No lookup runs during the burst, so nothing drains a queue. With a limit of 16384,
         // 16394 files are created first, and an event for the command file would be dropped.
         for (int i = 0, n = MaxQueuedEvents() + 10; i < n; ++i) WriteFile(d / ("burst" + std::to_string(i)), "");
         WriteFile(d / "ZAROVI32.CMD", "45|");
       },
       "ZAROVI32.CMD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir parent;
    // One level below the temporary directory, so "watch.old" and "../elsewhere.cmd" stay inside
    // it.
    const fs::path dir = parent.path() / "watch";
    fs::create_directory(dir);
    for (int i = 0; i < 50; ++i) WriteFile(dir / ("other" + std::to_string(i) + ".txt"), "x");
    c.before(dir);
    // This spelling equals none that the cases create, so an exact match can never answer.
    const fs::path wanted = dir / "Zarovi32.cmd";
    // Result unused: the call lets the lookup remember the names before they change.
    ResolveCaseless(wanted);
    c.change(dir);
    // With no match the path comes back as asked: "removed" expects dir / "Zarovi32.cmd".
    EXPECT_EQ(ResolveCaseless(wanted), *c.found ? dir / c.found : wanted);
  }
}

}  // namespace
}  // namespace kelunord::platform
