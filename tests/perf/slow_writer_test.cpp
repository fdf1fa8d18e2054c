// Slow writers of another user while the monitor has no lease (it runs as
// root without CAP_LEASE): a request whose writer pauses between its writes
// for less than the settle time is never read half-written.
//
// KELUNORD_SLOW_WRITERS=N runs N writers spread over pauses of 10 to 400 ms
// and prints how many of each were read half-written (the README's figure).
#include <gtest/gtest.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <thread>

#include "bridge/UnitComandos.h"
#include "monitor_process.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

// Writes the request in four pieces as another user, pausing between them.
// Returns the longest the file kept still between two of its changes (made,
// then each piece) as the writer saw it: on a busy machine a pause lasts
// longer than asked, and a file that kept still for the settle time may be
// read as it stands.
std::chrono::nanoseconds WriteSlowly(const fs::path& file, const std::string& name, std::chrono::milliseconds pause) {
  int still[2];
  if (pipe(still) != 0) throw std::runtime_error("no pipe for the writer");
  const pid_t pid = fork();
  if (pid == 0) {
    close(still[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    // From before one change to after the next: the file cannot have kept still longer.
    auto before = std::chrono::steady_clock::now();
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) _exit(3);
    int64_t longest = 0;
    const std::string half = name.substr(0, name.size() / 2);
    for (const std::string& piece : {std::string("3|"), half, name.substr(half.size()), std::string("|")}) {
      const auto next = std::chrono::steady_clock::now();
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) _exit(4);
      longest = std::max<int64_t>(longest, (std::chrono::steady_clock::now() - before).count());
      before = next;
      std::this_thread::sleep_for(pause);
    }
    close(fd);
    if (write(still[1], &longest, sizeof longest) != sizeof longest) _exit(5);
    _exit(0);
  }
  close(still[1]);
  int64_t longest = 0;
  const bool told = read(still[0], &longest, sizeof longest) == sizeof longest;
  close(still[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!told || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("writer failed");
  return std::chrono::nanoseconds(longest);
}

TEST(SlowWriters, WithoutALeaseNoneWithinTheSettleTimeIsReadHalfWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the writers run as another user";
  // Gone from the bounding set, CAP_LEASE is not given to the monitor (a root
  // program) that this process starts; a lease on the writers' files is refused.
  if (prctl(PR_CAPBSET_DROP, CAP_LEASE, 0, 0, 0) != 0) GTEST_SKIP() << "cannot drop CAP_LEASE";
  const char* wanted = std::getenv("KELUNORD_SLOW_WRITERS");
  const int total = wanted ? std::max(5, std::atoi(wanted)) : 0;
  std::vector<std::chrono::milliseconds> pauses{5ms, 40ms, 80ms};  // well within the settle time
  if (total) pauses = {10ms, 50ms, 100ms, 200ms, 400ms};
  const int perPause = total ? total / static_cast<int>(pauses.size()) : 3;

  TestPrefix prefix;
  fs::permissions(prefix.root(), fs::perms::all, fs::perm_options::add);
  fs::permissions(prefix.driveC(), fs::perms::all, fs::perm_options::add);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  const fs::path cmd = prefix.driveC() / "Zarovi32.cmd", status = prefix.driveC() / "Status.txt";

  int n = 0;
  for (auto pause : pauses) {
    int halfRead = 0;
    for (int i = 0; i < perPause; ++i, ++n) {
      const std::string name = "CLIENTE-" + std::to_string(n) + "-" + std::string(24, 'X');
      fs::remove(status);
      const auto keptStill = WriteSlowly(cmd, name, pause);
      const bool served = WaitForFile(status, 30s);
      if (served) WaitForRemoval(cmd, 30s);
      auto journal = prefix.JournalLines();
      const bool whole = std::count(journal.begin(), journal.end(), "Kelunord_FI_AbreCupom(\"" + name + "\")") == 1;
      halfRead += !whole;
      if (keptStill < bridge::kUnguardedSettleTime) {
        EXPECT_TRUE(whole) << name << (served ? " read half-written" : " not served") << ", kept still at most "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(keptStill).count() << " ms";
      }
      fs::remove(cmd);  // what a half-read left behind
    }
    if (total) std::printf("pause %4lld ms: %d of %d read half-written\n", static_cast<long long>(pause.count()), halfRead, perPause);
  }
  EXPECT_EQ(monitor.Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
