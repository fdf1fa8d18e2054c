// HTTP beside files, closed loop, in one run: the round trip of the same
// request through command files and through the HTTP interface of the real
// `kelunord-monitor --headless`, each beside its floor, a minimal responder
// in another process that does only the work its transport cannot avoid:
// (fair_floors.h: the same driver call on a virtual printer of their own;
// under Wine the Windows floors of bench_floor.exe, which answer without it).
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <thread>
#include <string>

#include "bench_support.h"
#include "fair_floors.h"

using namespace kelunord::bench;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

struct Figures {
  double p50 = 0, p99 = 0, perSecond = 0;
  double cpuUs = -1;  // CPU time of the serving process per request; -1: not taken
};

// Warm-up, then `n` timed requests one after another; with `server`, the CPU
// time that process spent on them.
Figures Loop(const char* what, int n, const std::function<std::chrono::nanoseconds()>& request, pid_t server = -1) {
  for (int i = 0; i < 50; ++i)
    if (request() < 0ns) throw std::runtime_error(std::string(what) + ": no reply during the warm-up");
  std::vector<std::chrono::nanoseconds> samples;
  const auto cpu = server > 0 ? ProcessCpuTime(server) : 0ns;
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    auto t = request();
    if (t < 0ns) throw std::runtime_error(std::string(what) + ": a request got no reply");
    samples.push_back(t);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(samples.begin(), samples.end());
  Figures f{PercentileMs(samples, 50), PercentileMs(samples, 99), n / seconds};
  if (server > 0) f.cpuUs = std::chrono::duration<double, std::micro>(ProcessCpuTime(server) - cpu).count() / n;
  return f;
}

// `clients` threads, each sending its share of `n` timed requests one after
// another (after a warm-up); p50 and p99 over all, the rate of all together.
Figures Concurrent(const char* what, int n, int clients,
                   const std::function<std::function<std::chrono::nanoseconds()>(int)>& makeClient) {
  std::vector<std::function<std::chrono::nanoseconds()>> requests;
  for (int c = 0; c < clients; ++c) requests.push_back(makeClient(c));
  for (auto& request : requests)
    for (int i = 0; i < 20; ++i)
      if (request() < 0ns) throw std::runtime_error(std::string(what) + ": no reply during the warm-up");
  std::vector<std::vector<std::chrono::nanoseconds>> samples(static_cast<size_t>(clients));
  std::atomic<bool> failed{false};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      for (int i = 0; i < n / clients; ++i) {
        auto t = requests[static_cast<size_t>(c)]();
        if (t < 0ns) failed = true;
        samples[static_cast<size_t>(c)].push_back(t);
      }
    });
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed) throw std::runtime_error(std::string(what) + ": a request got no reply");
  std::vector<std::chrono::nanoseconds> all;
  for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
  std::sort(all.begin(), all.end());
  return {PercentileMs(all, 50), PercentileMs(all, 99), static_cast<double>(all.size()) / seconds};
}

// The keyed floor: one small file written and flushed, in the key store's directory.
std::function<std::chrono::nanoseconds()> FlushOneFile(const fs::path& dir, int client) {
  const std::string file = (dir / ("floor-" + std::to_string(client) + ".json")).string();
  return [file] {
    static const std::string record(200, 'k');
    const auto start = Clock::now();
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::chrono::nanoseconds(-1);
    const bool ok = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()) && fsync(fd) == 0;
    close(fd);
    return ok ? std::chrono::nanoseconds(Clock::now() - start) : std::chrono::nanoseconds(-1);
  };
}

// A child process running `serve` until the end of the run.
class Responder {
 public:
  explicit Responder(const std::function<void()>& serve) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      serve();
      _exit(0);
    }
  }
  ~Responder() {
    kill(pid_, SIGKILL);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

std::function<std::chrono::nanoseconds()> HttpRequest(httplib::Client& client, const std::string& body,
                                                      const bool* keyed) {
  // Keys of their own for every loop: a Wine prefix keeps one key store for every monitor of the run.
  static int loops = 0;
  const std::string keyPrefix = "bench-" + std::to_string(getpid()) + "-" + std::to_string(++loops) + "-";
  return [&client, body, keyed, keyPrefix, n = 0]() mutable {
    httplib::Headers headers;
    if (keyed && *keyed) headers.emplace("Idempotency-Key", keyPrefix + std::to_string(n++));
    const auto start = Clock::now();
    auto r = client.Post("/v1/requests", headers, body, "application/json");
    if (!r || r->status != 200) return std::chrono::nanoseconds(-1);
    return std::chrono::nanoseconds(Clock::now() - start);
  };
}

std::string Cpu(const Figures& f) { return f.cpuUs < 0 ? "-" : std::to_string(static_cast<long>(f.cpuUs + 0.5)); }

void Row(const char* host, const char* what, int n, const Figures& f, const Figures& floor, const char* extra) {
  std::printf("| %-13s | %-26s | %5d | %7.3f | %7.3f | %7.0f | %7.3f | %7.0f | %6.2fx | %s | %s | %s |\n", host, what, n,
              f.p50, f.p99, f.perSecond, floor.p50, floor.perSecond, f.p50 / floor.p50, Cpu(f).c_str(),
              Cpu(floor).c_str(), extra);
}

struct HostFigures {
  Host host;
  Figures file, noWatch, http, httpKeyed;
  // Headless only: 4 keyed clients, and the one-flush floors beside them.
  bool keyedFloors = false;
  Figures httpKeyed4, flushFloor, flushFloor4;
};

// One host: files and HTTP through one monitor, then files through another
// started with --no-watch (the 50 ms timer alone).
HostFigures MeasureHost(Host host, int requests, int noWatchRequests) {
  HostFigures f{host, {}, {}, {}, {}, false, {}, {}, {}};
  // The first reply also says that the monitor serves (a window host starts
  // slower, a Wine one slower still).
  const auto firstReply = UnderWine(host) ? 60s : 20s;
  {
    Prefix prefix(host);
    const int port = FreePort();
    prefix.SetSetting("HttpPort", static_cast<uint32_t>(port));
    prefix.SetSetting("AutoStart", 1);
    Monitor monitor(prefix, {}, host);
    Client files(prefix.watchDir());
    if (files.Request("61|", firstReply) < 0ns) throw std::runtime_error(std::string(HostName(host)) + " did not answer");
    f.file = Loop("files", requests, [&] { return files.Request("61|", 5s); }, monitor.pid());
    httplib::Client client("127.0.0.1", port);  // one kept-alive connection
    client.set_tcp_nodelay(true);
    client.set_keep_alive(true);
    bool keyed = false;
    f.http = Loop("HTTP", requests, HttpRequest(client, R"({"number":61})", &keyed), monitor.pid());
    keyed = true;
    f.httpKeyed = Loop("HTTP with key", requests / 4, HttpRequest(client, R"({"number":61})", &keyed), monitor.pid());
    if (host == Host::Headless) {
      // Four keyed clients at once, each on its own connection, with keys of its own.
      std::vector<std::unique_ptr<httplib::Client>> keyedClients;
      f.httpKeyed4 = Concurrent("HTTP with key, 4 clients", requests / 4, 4, [&](int c) {
        keyedClients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
        keyedClients.back()->set_tcp_nodelay(true);
        keyedClients.back()->set_keep_alive(true);
        auto& cl = *keyedClients.back();
        return [&cl, c, n = 0]() mutable {
          httplib::Headers headers{{"Idempotency-Key", "bench4-" + std::to_string(c) + "-" + std::to_string(n++)}};
          const auto start = Clock::now();
          auto r = cl.Post("/v1/requests", headers, R"({"number":61})", "application/json");
          if (!r || r->status != 200) return std::chrono::nanoseconds(-1);
          return std::chrono::nanoseconds(Clock::now() - start);
        };
      });
      const fs::path keyDir = prefix.root() / "http-keys";
      f.flushFloor = Concurrent("flush floor", requests / 4, 1, [&](int c) { return FlushOneFile(keyDir, c); });
      f.flushFloor4 = Concurrent("flush floor, 4", requests / 4, 4, [&](int c) { return FlushOneFile(keyDir, c); });
      f.keyedFloors = true;
    }
  }
  Prefix prefix(host);
  prefix.SetSetting("AutoStart", 1);
  Monitor monitor(prefix, {"--no-watch"}, host);
  Client files(prefix.watchDir());
  if (files.Request("61|", firstReply) < 0ns) throw std::runtime_error(std::string(HostName(host)) + " did not answer");
  f.noWatch = Loop("files, --no-watch", noWatchRequests, [&] { return files.Request("61|", 5s); });
  return f;
}

// Memory of a headless monitor that has served `requests` requests, half of
// them command files and half HTTP, taken in turns: VmRSS at start and at the
// end, and the peak (VmHWM), in kB. Before them, requests/10 HTTP requests
// alone are taken apart, in means (us): the client's round trip; from the
// hand-over to the bridge's queue until the answer is built (the monitor's
// metrics); the bridge's own work on the request (the answer's "ms"); the
// driver call (metrics).
struct Memory {
  long startKb = -1, endKb = -1, peakKb = -1;
  int requests = 0;
  double httpRoundTripUs = 0, httpP50Us = 0, queuedToDoneUs = -1, executorUs = 0, driverCallUs = -1;
};

// Sum and count of a histogram of the metrics page ("name" with its labels); zeros if absent.
std::pair<double, double> MetricSumCount(const std::string& page, const std::string& name, const std::string& labels) {
  std::pair<double, double> sc{0, 0};
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + "_sum" + labels + " ", 0) == 0) sc.first = std::stod(line.substr(line.rfind(' ') + 1));
    if (line.rfind(name + "_count" + labels + " ", 0) == 0) sc.second = std::stod(line.substr(line.rfind(' ') + 1));
  }
  return sc;
}

// The mean (us) of a histogram between two readings of the metrics page; -1 if nothing was counted.
double MetricMeanUs(const std::string& before, const std::string& after, const std::string& name,
                    const std::string& labels) {
  const auto b = MetricSumCount(before, name, labels), a = MetricSumCount(after, name, labels);
  return a.second - b.second <= 0 ? -1 : (a.first - b.first) / (a.second - b.second) * 1e6;
}

Memory MeasureRss(int requests) {
  Memory m;
  Prefix prefix;
  const int port = FreePort();
  prefix.SetSetting("HttpPort", static_cast<uint32_t>(port));
  Monitor monitor(prefix, {}, Host::Headless);
  Client files(prefix.watchDir());
  if (files.Request("61|", 20s) < 0ns) throw std::runtime_error("the headless host did not answer");
  httplib::Client client("127.0.0.1", port);
  client.set_tcp_nodelay(true);
  client.set_keep_alive(true);
  std::vector<std::chrono::nanoseconds> http;
  double executorMs = 0;
  auto post = [&] {
    const auto start = Clock::now();
    auto r = client.Post("/v1/requests", R"({"number":61})", "application/json");
    const auto t = std::chrono::nanoseconds(Clock::now() - start);
    if (!r || r->status != 200) return std::chrono::nanoseconds(-1);
    http.push_back(t);
    executorMs += nlohmann::json::parse(r->body).value("ms", 0.0);
    return t;
  };
  if (post() < 0ns) throw std::runtime_error("the headless host did not answer over HTTP");
  m.startKb = monitor.StatusKb("VmRSS");
  // The breakdown: HTTP requests alone, so that the driver call's figure is theirs.
  http.clear();
  executorMs = 0;
  const auto metrics = [&] {
    auto r = client.Get("/metrics");
    return r && r->status == 200 ? r->body : std::string();
  };
  const std::string before = metrics();
  for (int i = 0; i < requests / 10; ++i)
    if (post() < 0ns) throw std::runtime_error("HTTP request " + std::to_string(i) + " got no answer");
  const std::string after = metrics();
  if (!http.empty()) {
    double sum = 0;
    for (auto t : http) sum += std::chrono::duration<double, std::micro>(t).count();
    m.httpRoundTripUs = sum / http.size();
    m.executorUs = executorMs * 1000 / http.size();
    std::sort(http.begin(), http.end());
    m.httpP50Us = PercentileMs(http, 50) * 1000;
    m.queuedToDoneUs = MetricMeanUs(before, after, "kelunord_request_duration_seconds", "{transport=\"http\"}");
    m.driverCallUs = MetricMeanUs(before, after, "kelunord_driver_call_duration_seconds", "");
  }
  for (int i = 0; i < requests; ++i) {
    const auto t = i % 2 ? post() : files.Request("61|", 5s);
    if (t < 0ns) throw std::runtime_error("request " + std::to_string(i) + " got no answer");
  }
  m.requests = requests;
  m.endKb = monitor.StatusKb("VmRSS");
  m.peakKb = monitor.StatusKb("VmHWM");
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int requests = 2000, noWatchRequests = 40, rssRequests = 20000;
  std::vector<Host> hosts{Host::Headless, Host::QtWindow};
  try {
    for (int i = 1; i < argc; ++i) {
      if (!std::strcmp(argv[i], "--requests") && i + 1 < argc) {
        requests = std::atoi(argv[++i]);
      } else if (!std::strcmp(argv[i], "--no-watch-requests") && i + 1 < argc) {
        noWatchRequests = std::atoi(argv[++i]);
      } else if (!std::strcmp(argv[i], "--rss-requests") && i + 1 < argc) {
        rssRequests = std::atoi(argv[++i]);
      } else if (!std::strcmp(argv[i], "--hosts") && i + 1 < argc) {
        hosts = ParseHosts(argv[++i]);
      } else if (!std::strcmp(argv[i], "--monitor") && i + 1 < argc) {
        SetMonitorProgram(argv[++i]);
      } else {
        std::fprintf(stderr,
                     "usage: bench_http [--requests N] [--no-watch-requests N] [--rss-requests N]\n"
                     "                  [--hosts headless,qt,wine-headless,wine-window] [--monitor PROGRAM]\n");
        return 2;
      }
    }
    Prefix probe(hosts.empty() ? Host::Headless : hosts.front());
    std::printf("%s\nrequest 61 (serial number, a query), closed loop, no journal; floors in their own processes\n\n",
                MachineText(probe.watchDir()).c_str());
    std::vector<HostFigures> measured;
    for (Host host : hosts) measured.push_back(MeasureHost(host, requests, noWatchRequests));

    // The floors run where the hosts run: under Wine, as Windows programs.
    const bool wine = std::any_of(hosts.begin(), hosts.end(), UnderWine);
    Prefix floorPrefix(wine ? Host::WineHeadless : Host::Headless);
    const int floorPort = FreePort();
    std::unique_ptr<Responder> fileFloor, httpFloor;
    std::unique_ptr<WineProgram> wineFileFloor, wineHttpFloor;
    if (wine) {
      wineFileFloor = std::make_unique<WineProgram>(floorPrefix, "bench_floor.exe",
                                                    std::vector<std::string>{"files", floorPrefix.windowsWatchDir()});
      wineHttpFloor = std::make_unique<WineProgram>(floorPrefix, "bench_floor.exe",
                                                    std::vector<std::string>{"http", std::to_string(floorPort)});
    } else {
      // The floors' own virtual printer: the floor prefix's.
      const fs::path floorRoot = floorPrefix.root();
      fileFloor = std::make_unique<Responder>([&] {
        setenv("KELUNORD_PREFIX", floorRoot.c_str(), 1);
        ServeFileFloor(floorPrefix.watchDir());
      });
      httpFloor = std::make_unique<Responder>([&] {
        setenv("KELUNORD_PREFIX", floorRoot.c_str(), 1);
        ServeHttpFloor(floorPort, {});
      });
    }
    Client floorFiles(floorPrefix.watchDir());
    if (floorFiles.Request("61|", 60s) < 0ns) throw std::runtime_error("the file floor did not answer");
    const Figures fileLimit = Loop("file floor", requests, [&] { return floorFiles.Request("61|", 5s); },
                                   fileFloor ? fileFloor->pid() : -1);

    httplib::Client floorClient("127.0.0.1", floorPort);
    floorClient.set_tcp_nodelay(true);
    floorClient.set_keep_alive(true);
    for (int i = 0; i < 6000 && !floorClient.Get("/"); ++i) std::this_thread::sleep_for(10ms);
    bool unkeyed = false;
    const Figures httpLimit = Loop("HTTP floor", requests, HttpRequest(floorClient, R"({"number":61})", &unkeyed),
                                   httpFloor ? httpFloor->pid() : -1);

    std::printf("| host          | round trip                 |     N | p50 ms  | p99 ms  |  req/s  | floor p50 | floor req/s | p50 / floor | CPU us/req | floor CPU us/req | --no-watch p50 / p50 |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const HostFigures& m : measured) {
      char ratio[64];
      std::snprintf(ratio, sizeof ratio, "%.0fx (%.1f ms)", m.noWatch.p50 / m.file.p50, m.noWatch.p50);
      Row(HostName(m.host), "files (Zarovi32.cmd)", requests, m.file, fileLimit, ratio);
      Row(HostName(m.host), "HTTP POST /v1/requests", requests, m.http, httpLimit, "");
      Row(HostName(m.host), "HTTP with Idempotency-Key", requests / 4, m.httpKeyed, httpLimit, "");
    }
    if (!measured.empty()) {
      const HostFigures& h = measured.front();
      for (const HostFigures& m : measured)
        if (&m != &h)
          std::printf("\n%s / %s p50: files %.2f, HTTP %.2f", HostName(m.host), HostName(h.host), m.file.p50 / h.file.p50,
                      m.http.p50 / h.http.p50);
      std::printf("\n");
    }
    for (const HostFigures& m : measured) {
      if (!m.keyedFloors) continue;
      std::printf("\nkeyed requests (%s) beside a floor that writes and fsyncs one small file in the key store's directory\n\n",
                  HostName(m.host));
      std::printf("| host          | round trip                 |     N | p50 ms  | p99 ms  |  req/s  | floor p50 | floor req/s | p50 / floor | CPU us/req | floor CPU us/req | |\n");
      std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
      Row(HostName(m.host), "keyed, 1 client", requests / 4, m.httpKeyed, m.flushFloor, "");
      Row(HostName(m.host), "keyed, 4 clients", requests / 4, m.httpKeyed4, m.flushFloor4, "");
      std::printf("\n4 keyed clients / 1 keyed client, req/s: %.2f\n", m.httpKeyed4.perSecond / m.httpKeyed.perSecond);
    }
    if (rssRequests > 0) {
      const Memory m = MeasureRss(rssRequests);
      std::printf("\nheadless host memory, %d requests (files and HTTP in turns): VmRSS %.1f MB at start, %.1f MB after,"
                  " peak %.1f MB\n",
                  m.requests, m.startKb / 1024.0, m.endKb / 1024.0, m.peakKb / 1024.0);
      std::printf("%d HTTP requests alone before, means in us: round trip %.1f (p50 %.1f); queued to answered %.1f"
                  " (metrics); the bridge's work %.1f (the answers' ms); the driver call %.1f (metrics)\n",
                  m.requests / 10,
                  m.httpRoundTripUs, m.httpP50Us, m.queuedToDoneUs, m.executorUs, m.driverCallUs);
    }
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("load average %.2f at the end\n", load[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_http: %s\n", e.what());
    return 1;
  }
  return 0;
}
