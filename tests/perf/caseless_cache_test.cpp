// The caseless lookup reuses a directory scan; whatever the directory went
// through since, a command file written in another case is found, and a
// removed one is not.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "platform/case_insensitive.h"
#include "temp_dir.h"

namespace kelunord::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

// Modification time an hour back: the scan that follows counts as settled
// and is reused until the directory's stamp moves.
void Settle(const fs::path& dir) {
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec -= 3600;
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

// Puts the modification time back to what it was before a change.
std::function<void(const fs::path&)> KeepingTimes(std::function<void(const fs::path&)> change) {
  return [change](const fs::path& dir) {
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    change(dir);
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
  };
}

TEST(CaselessCache, SeesEveryChangeAfterAReusedScan) {
  using Step = std::function<void(const fs::path&)>;
  const Step create = [](const fs::path& d) { WriteFile(d / "ZAROVI32.CMD", "45|"); };
  const Step none = [](const fs::path&) {};
  const struct {
    const char* what;
    Step before;  // before the first lookup
    bool settle;  // the first lookup's scan is reused
    Step change;  // between the two lookups
    const char* found;  // entry the second lookup names; "" for none
  } cases[] = {
      {"created right after a scan", none, false, create, "ZAROVI32.CMD"},
      {"created after a reused scan", none, true, create, "ZAROVI32.CMD"},
      {"created, times put back", none, true, KeepingTimes(create), "ZAROVI32.CMD"},
      {"removed", create, true, [](const fs::path& d) { fs::remove(d / "ZAROVI32.CMD"); }, ""},
      {"renamed to another case", create, true,
       [](const fs::path& d) { fs::rename(d / "ZAROVI32.CMD", d / "zarovi32.CMD"); }, "zarovi32.CMD"},
      {"unchanged", create, true, none, "ZAROVI32.CMD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (int i = 0; i < 50; ++i) WriteFile(dir.path() / ("other" + std::to_string(i) + ".txt"), "x");
    c.before(dir.path());
    if (c.settle) Settle(dir.path());
    const fs::path wanted = dir.path() / "Zarovi32.cmd";
    ResolveCaseless(wanted);
    c.change(dir.path());
    const fs::path expected = *c.found ? dir.path() / c.found : wanted;
    EXPECT_EQ(ResolveCaseless(wanted), expected);
  }
}

}  // namespace
}  // namespace kelunord::platform
