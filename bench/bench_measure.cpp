/*
 * Measures request round trips through a watch directory and prepares the machine description and
 * percentile figures for a report. A Client holds one inotify descriptor for its whole life, and
 * its requests share that descriptor and the same file names, so they run one after another.
 * PercentileMs neither sorts nor filters: the caller sorts first and keeps out the negative
 * durations that stand for timeouts.
 */
#include "bench_measure.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace kelunord::bench {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Client::Client(const fs::path& dir) : dir_(dir) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // IN_MOVED_TO reports a reply renamed into place; the other two events cover a reply written
  // directly under its final name.
  if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE) < 0)
    throw std::runtime_error("cannot watch " + dir.string());
}

Client::~Client() { close(fd_); }

std::chrono::nanoseconds Client::Request(const std::string& text, std::chrono::milliseconds timeout) {
  const std::string status = (dir_ / "Status.txt").string();
  const std::string tmp = (dir_ / "client.tmp").string();
  const std::string command = (dir_ / "Zarovi32.cmd").string();
  char buf[8192];
  // The old reply has to go before the request is sent, or the first access() check below would
  // take it for the new answer.
  unlink(status.c_str());
  // Drops events left from earlier requests. The descriptor is non-blocking, so read() fails once
  // the queue is empty and the loop ends.
  while (read(fd_, buf, sizeof buf) > 0) {
  }
  // Started before the file is written, so the client's own write and rename are part of the
  // measured time.
  const auto start = Clock::now();
  int f = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A short write counts as a failure. The rename comes last, so the command name appears only
  // with its full content behind it.
  if (f < 0 || write(f, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || close(f) != 0 ||
      rename(tmp.c_str(), command.c_str()) != 0)
    throw std::runtime_error("cannot write the request");
  const auto deadline = start + timeout;
  for (;;) {
    // Existence decides, not the event: the client's own files wake poll() too, and a reply that
    // arrived before poll() is found here without waiting.
    if (access(status.c_str(), F_OK) == 0) return Clock::now() - start;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return std::chrono::nanoseconds(-1);
    pollfd p{fd_, POLLIN, 0};
    // The cast to milliseconds cuts fractions off, so with 0.4 ms left the count is 0; adding 1
    // makes poll() sleep instead of spinning.
    if (poll(&p, 1, static_cast<int>(left) + 1) > 0)
      while (read(fd_, buf, sizeof buf) > 0) {
      }
  }
}

std::string MachineText(const fs::path& dir) {
  std::string cpu = "unknown processor";
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) {
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  utsname u{};
  uname(&u);
  struct statfs sf {};
  statfs(dir.c_str(), &sf);
  std::string fsName;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case 0xEF53: fsName = "ext4"; break;
    case 0x01021994: fsName = "tmpfs"; break;
    case 0x58465342: fsName = "xfs"; break;
    case 0x9123683E: fsName = "btrfs"; break;
    case 0x794C7630: fsName = "overlayfs"; break;
    default: {
      char hex[32];
      snprintf(hex, sizeof hex, "fs 0x%lx", static_cast<unsigned long>(sf.f_type));
      fsName = hex;
    }
  }
  // Stays 0 if getloadavg() fails.
  double load[1] = {0};
  getloadavg(load, 1);
  char loadText[64];
  snprintf(loadText, sizeof loadText, "load average %.2f at start", load[0]);
  return cpu + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, Linux " + u.release +
         ", watch directory on " + fsName + ", " + loadText;
}

// Nearest-rank method, without interpolation: for 5 samples and p = 50 the rank is ceil(2.5) = 3,
// so index 2 is taken. p = 0 gives rank 0 and is held to the first sample; a rank past the end is
// held to the last.
double PercentileMs(const std::vector<std::chrono::nanoseconds>& sorted, double p) {
  if (sorted.empty()) return 0;
  double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
  size_t i = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  if (i >= sorted.size()) i = sorted.size() - 1;
  return std::chrono::duration<double, std::milli>(sorted[i]).count();
}

}  // namespace kelunord::bench
