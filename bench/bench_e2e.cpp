// End to end, closed loop: one client sends N requests through real command
// files to `kelunord-monitor --headless` with the virtual printer, each after
// the reply to the one before; once with the wake, once with --no-watch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"

using namespace kelunord::bench;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The three latencies are in milliseconds; Measure fills the fields by position, so their order
// here must match its return statement.
struct Figures {
  double p50, p99, max, perSecond;
};

// Each call builds its own prefix, monitor and client, so the two modes share no state. They are
// destroyed in reverse order on return or throw, with the prefix outliving the monitor that runs
// on it.
Figures Measure(const std::vector<std::string>& monitorArgs, int requests, int otherFiles, const std::string& request) {
  Prefix prefix;
  prefix.AddOtherFiles(otherFiles);
  Monitor monitor(prefix, monitorArgs);
  Client client(prefix.watchDir());
  // The first reply also says that the monitor serves.
  if (client.Request(request, 10s) < 0ns) throw std::runtime_error("the monitor did not answer");
  // Twenty more round trips warm things up; their times are dropped and stay out of the figures.
  for (int i = 0; i < 20; ++i) client.Request(request, 5s);
  std::vector<std::chrono::nanoseconds> samples;
  // Reserved up front so that no reallocation falls inside the timed loop.
  samples.reserve(static_cast<size_t>(requests));
  const auto start = Clock::now();
  for (int i = 0; i < requests; ++i) {
    auto t = client.Request(request, 5s);
    if (t < 0ns) throw std::runtime_error("a request got no reply within 5 s");
    samples.push_back(t);
  }
  // The clock is read before the sort, so sorting does not lower the rate: 2000 requests in 4 s
  // give 500 per second.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(samples.begin(), samples.end());
  return {PercentileMs(samples, 50), PercentileMs(samples, 99), PercentileMs(samples, 100), requests / seconds};
}

void Row(const char* mode, int n, const Figures& f) {
  std::printf("| %-10s | %6d | %8.3f | %8.3f | %8.3f | %8.0f |\n", mode, n, f.p50, f.p99, f.max, f.perSecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Without the wake a reply can wait for the monitor's 50 ms timer, hence the smaller default:
  // 200 such waits already come to about 10 s.
  int requests = 2000, pollRequests = 200, otherFiles = 0;
  std::string request = "61|";  // serial number: a query, the printer writes nothing but the return file
  for (int i = 1; i < argc; ++i) {
    // Captures i by reference, so taking a value also moves the loop past it; an option in last
    // place gets an empty string.
    auto next = [&] { return i + 1 < argc ? argv[++i] : ""; };
    if (!std::strcmp(argv[i], "--requests")) requests = std::atoi(next());
    else if (!std::strcmp(argv[i], "--no-watch-requests")) pollRequests = std::atoi(next());
    else if (!std::strcmp(argv[i], "--files")) otherFiles = std::atoi(next());
    else if (!std::strcmp(argv[i], "--request")) request = next();
    else if (!std::strcmp(argv[i], "--monitor")) SetMonitorProgram(next());
    else {
      std::fprintf(stderr,
                   "usage: bench_e2e [--requests N] [--no-watch-requests N] [--files N] [--request TEXT] [--monitor PROGRAM]\n");
      return 2;
    }
  }
  try {
    Prefix probe;
    std::printf("%s\nrequest \"%s\", %d other files in the watch directory, no journal\n\n",
                MachineText(probe.watchDir()).c_str(), request.c_str(), otherFiles);
    std::printf("| mode       |      N | p50 (ms) | p99 (ms) | max (ms) |  req/s   |\n");
    std::printf("|------------|--------|----------|----------|----------|----------|\n");
    Figures wake = Measure({}, requests, otherFiles, request);
    Row("wake", requests, wake);
    // Starts only after the wake run's monitor is gone, so the two never compete for the machine.
    Figures poll = Measure({"--no-watch"}, pollRequests, otherFiles, request);
    Row("--no-watch", pollRequests, poll);
    // Medians of 25 ms and 0.5 ms would print 50.0x.
    std::printf("\np50 ratio (--no-watch / wake): %.1fx\n", poll.p50 / wake.p50);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_e2e: %s\n", e.what());
    return 1;
  }
  return 0;
}
