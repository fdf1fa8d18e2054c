// The headless monitor beside its fair floors (fair_floors.h), in one run and
// interleaved: rounds of the same request 61 through the monitor and through
// each floor in turns, so that the machine's load of the moment weighs on
// both alike. Per transport (files, HTTP, keyed HTTP): the p50 of each, their
// ratio, and the CPU time per request of the serving process (/proc/PID/stat
// of the monitor, of the floor), over all rounds.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "fair_floors.h"

using namespace kelunord::bench;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

using Request = std::function<std::chrono::nanoseconds()>;

// A floor in a child process on its own prefix, until destroyed.
class Floor {
 public:
  Floor(const Prefix& prefix, const std::function<void()>& serve) {
    // Empties the stdio buffers before the fork, so that the child does not inherit a copy of
    // pending output that it could print a second time.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Set in the child only: the parent's environment, and whatever it starts later, keeps its
      // own value.
      setenv("KELUNORD_PREFIX", prefix.root().c_str(), 1);
      try {
        serve();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "floor: %s\n", e.what());
      }
      // Reached whether serve() returns or throws. _exit runs no atexit handlers and unwinds
      // nothing, so the child's copies of the parent's objects are never destroyed here.
      _exit(1);
    }
  }
  ~Floor() {
    kill(pid_, SIGKILL);
    int st = 0;
    // Reaps the killed child, which would otherwise stay a zombie until this program ends.
    waitpid(pid_, &st, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// One side of a comparison: its samples and the CPU its process spent on them.
struct Side {
  Side(pid_t p, Request r) : pid(p), request(std::move(r)) {}
  pid_t pid;
  // Yields the round-trip time, or a negative duration when no valid reply came.
  Request request;
  std::vector<std::chrono::nanoseconds> samples;
  std::chrono::nanoseconds cpu{0};

  // Reads the process's CPU time just before and after its n requests, so neither the warm-up nor
  // the other side's turn is counted. Samples and CPU add up over the rounds, and one failed
  // request ends the whole run.
  void Round(int n) {
    const auto before = ProcessCpuTime(pid);
    for (int i = 0; i < n; ++i) {
      const auto t = request();
      if (t < 0ns) throw std::runtime_error("a request got no reply");
      samples.push_back(t);
    }
    cpu += ProcessCpuTime(pid) - before;
  }
  // Sorts the samples in place, so the order in which they were taken is lost.
  double P50() {
    std::sort(samples.begin(), samples.end());
    return PercentileMs(samples, 50);
  }
  double CpuUsPerRequest() const {
    // For example, 300 ms of CPU over 2000 samples gives 150 us per request.
    return samples.empty() ? 0 : std::chrono::duration<double, std::micro>(cpu).count() / samples.size();
  }
};

// One connection serves many requests, which keeps the TCP handshake out of nearly all timings;
// without TCP_NODELAY, small writes could be held back and distort them.
std::unique_ptr<httplib::Client> KeptAlive(int port) {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
  c->set_tcp_nodelay(true);
  c->set_keep_alive(true);
  return c;
}

// The client is captured by reference and must outlive the returned request. The counter lives in
// the closure: a copy of the request would count on from the same number and send the same keys
// again.
Request Post(httplib::Client& client, bool keyed, const std::string& keyPrefix) {
  return [&client, keyed, keyPrefix, n = 0]() mutable {
    httplib::Headers headers;
    if (keyed) headers.emplace("Idempotency-Key", keyPrefix + std::to_string(n++));
    // Started after the headers are built, so making the key is not part of the round trip.
    const auto start = Clock::now();
    auto r = client.Post("/v1/requests", headers, R"({"number":61})", "application/json");
    if (!r || r->status != 200) return std::chrono::nanoseconds(-1);
    return std::chrono::nanoseconds(Clock::now() - start);
  };
}

// Until a fresh floor's first reply (it loads its driver first).
void WarmUp(const char* what, const Request& request) {
  // Up to 2000 tries with 5 ms pauses, so about 10 s plus the time the failed requests take
  // themselves.
  for (int i = 0; i < 2000; ++i) {
    if (request() >= 0ns) break;
    if (i == 1999) throw std::runtime_error(std::string(what) + " did not answer");
    std::this_thread::sleep_for(5ms);
  }
  for (int i = 0; i < 50; ++i)
    if (request() < 0ns) throw std::runtime_error(std::string(what) + ": no reply during the warm-up");
}

std::string Load() {
  double l[3] = {0, 0, 0};
  // If the call fails, the zeros set above are printed.
  getloadavg(l, 3);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", l[0], l[1], l[2]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 10, perRound = 200;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--per-round") && i + 1 < argc) {
      perRound = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--monitor") && i + 1 < argc) {
      SetMonitorProgram(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bench_fair [--rounds N] [--per-round N] [--monitor PROGRAM]\n");
      return 2;
    }
  }
  try {
    Prefix prefix;
    const int port = FreePort();
    // Written before the monitor is started on this prefix.
    prefix.SetSetting("HttpPort", static_cast<uint32_t>(port));
    Monitor monitor(prefix, {}, Host::Headless);
    Client files(prefix.watchDir());
    if (files.Request("61|", 20s) < 0ns) throw std::runtime_error("the monitor did not answer");

    Prefix fileFloorPrefix, httpFloorPrefix, keyedFloorPrefix;
    const int httpFloorPort = FreePort(), keyedFloorPort = FreePort();
    // The floors are declared after their prefixes, so they are destroyed, and their processes
    // killed, first. The lambdas may capture by reference because they run in the child, on its
    // own copy of this frame.
    Floor fileFloor(fileFloorPrefix, [&] { ServeFileFloor(fileFloorPrefix.watchDir()); });
    Floor httpFloor(httpFloorPrefix, [&] { ServeHttpFloor(httpFloorPort, {}); });
    Floor keyedFloor(keyedFloorPrefix, [&] { ServeHttpFloor(keyedFloorPort, keyedFloorPrefix.root() / "keys.log"); });
    Client floorFiles(fileFloorPrefix.watchDir());

    auto http = KeptAlive(port), keyed = KeptAlive(port);
    auto httpF = KeptAlive(httpFloorPort), keyedF = KeptAlive(keyedFloorPort);
    // The process id keeps the keys of different runs apart; "m-" and "f-" below separate the two
    // sides.
    const std::string keys = "fair-" + std::to_string(getpid()) + "-";
    struct Pair {
      const char* what;
      Side monitor, floor;
      // A divisor: with 200 requests per round, a share of 4 leaves 50, or 500 samples over 10
      // rounds.
      int share;  // of a round's requests
    };
    Pair pairs[] = {
        {"files (Zarovi32.cmd)", {monitor.pid(), [&] { return files.Request("61|", 5s); }},
         {fileFloor.pid(), [&] { return floorFiles.Request("61|", 5s); }}, 1},
        {"HTTP POST /v1/requests", {monitor.pid(), Post(*http, false, keys)}, {httpFloor.pid(), Post(*httpF, false, keys)}, 1},
        {"HTTP, Idempotency-Key", {monitor.pid(), Post(*keyed, true, keys + "m-")},
         {keyedFloor.pid(), Post(*keyedF, true, keys + "f-")}, 4},
    };
    for (Pair& p : pairs) {
      // Passed by reference, so a keyed request goes on counting in the rounds from where its
      // warm-up stopped, and no key repeats.
      WarmUp(p.what, p.monitor.request);
      WarmUp(p.what, p.floor.request);
    }
    std::printf("%s\nrequest 61, closed loop, one client; %d rounds, monitor and floor in turns; load average at"
                " start %s\n\n",
                MachineText(prefix.watchDir()).c_str(), rounds, Load().c_str());
    for (int r = 0; r < rounds; ++r)
      for (Pair& p : pairs) {
        // Who goes first changes every round.
        Side& first = r % 2 ? p.floor : p.monitor;
        Side& second = r % 2 ? p.monitor : p.floor;
        // Integer division drops the remainder: 202 / 4 is also 50. Both sides get the same count.
        first.Round(perRound / p.share);
        second.Round(perRound / p.share);
      }
    std::printf("| round trip | N | monitor p50 ms | floor p50 ms | p50 / floor | monitor CPU us/req | floor CPU us/req |"
                " CPU / floor |\n|---|---|---|---|---|---|---|---|\n");
    for (Pair& p : pairs) {
      const double m = p.monitor.P50(), f = p.floor.P50();
      std::printf("| %s | %zu | %.3f | %.3f | %.2fx | %.0f | %.0f | %.2fx |\n", p.what, p.monitor.samples.size(), m, f,
                  m / f, p.monitor.CpuUsPerRequest(), p.floor.CpuUsPerRequest(),
                  p.monitor.CpuUsPerRequest() / p.floor.CpuUsPerRequest());
    }
    std::printf("\nload average at the end %s\n", Load().c_str());
  } catch (const std::exception& e) {
    // By now unwinding has destroyed everything declared in the try block, floors included.
    std::fprintf(stderr, "bench_fair: %s\n", e.what());
    return 1;
  }
  return 0;
}
