// Idle cost: CPU time per second of a monitor that has nothing to do (the
// headless host and the Qt window host; under Wine the Windows build's
// headless and Win32 window hosts), over a watch directory holding 0, 1,000
// and 20,000 other files, with the wake and with --no-watch. Under Wine the
// Wine server's CPU time over the same window is shown beside it: it runs the
// program's waits, timers and messages (the kernel's work on Windows).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench_support.h"

using namespace kelunord::bench;
using namespace std::chrono_literals;

namespace {

double PercentOfCore(std::chrono::nanoseconds cpu, std::chrono::duration<double> wall) {
  return 100.0 * std::chrono::duration<double>(cpu).count() / wall.count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes{0, 1000, 20000};
  std::vector<Host> hosts{Host::Headless, Host::QtWindow};
  double windowSeconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--hosts") && i + 1 < argc) {
      hosts = ParseHosts(argv[++i]);
    } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      windowSeconds = std::atof(argv[++i]);
    } else if (!std::strcmp(argv[i], "--monitor") && i + 1 < argc) {
      SetMonitorProgram(argv[++i]);
    } else if (!std::strcmp(argv[i], "--files") && i + 1 < argc) {
      sizes.clear();
      for (char* p = std::strtok(argv[++i], ","); p; p = std::strtok(nullptr, ",")) sizes.push_back(std::atoi(p));
    } else {
      std::fprintf(stderr, "usage: bench_idle [--hosts headless,qt,wine-headless,wine-window] [--seconds S] [--files 0,1000,20000] [--monitor PROGRAM]\n");
      return 2;
    }
  }
  // The first column is the stretch right after a request, when the
  // directory has just changed; the others are the idle window after it.
  const auto settle = 3500ms;
  const auto window = std::chrono::duration<double>(windowSeconds);
  try {
    Prefix probe(hosts.empty() ? Host::Headless : hosts.front());
    std::printf("%s\nidle window %.0f s, after the %.1f s that follow one request\n\n",
                MachineText(probe.watchDir()).c_str(), windowSeconds,
                std::chrono::duration<double>(settle).count());
    const bool wine = std::any_of(hosts.begin(), hosts.end(), UnderWine);
    const pid_t server = wine ? WineServerPid() : -1;
    if (wine) {
      if (server < 0) throw std::runtime_error("no Wine server runs for $WINEPREFIX (start it with wineserver -p)");
      // What Wine's server does with no monitor at all (its own helper programs).
      const auto s0 = ProcessCpuTime(server);
      std::this_thread::sleep_for(window);
      std::printf("Wine's server with no monitor running: %.3f %% of a core\n\n",
                  PercentOfCore(ProcessCpuTime(server) - s0, window));
    }
    std::printf("| host          | other files | mode       | after a request (%% core) | idle (%% core) | idle CPU (ms/s) | wake-ups/s | Wine's server, idle (%% core) |\n");
    std::printf("|---------------|-------------|------------|--------------------------|---------------|-----------------|------------|------------------------------|\n");
    for (Host host : hosts)
    for (int files : sizes) {
      for (bool wake : {true, false}) {
        Prefix prefix(host);
        prefix.AddOtherFiles(files);
        prefix.SetSetting("AutoStart", 1);
        Monitor monitor(prefix, wake ? std::vector<std::string>{} : std::vector<std::string>{"--no-watch"}, host);
        {
          Client client(prefix.watchDir());
          if (client.Request("45|", UnderWine(host) ? 60s : 10s) < 0ns) throw std::runtime_error("the monitor did not answer");
        }
        const auto c0 = monitor.CpuTime();
        std::this_thread::sleep_for(settle);
        const auto c1 = monitor.CpuTime();
        const long s1 = monitor.VoluntarySwitches();
        const auto w1 = UnderWine(host) ? ProcessCpuTime(server) : 0ns;
        std::this_thread::sleep_for(window);
        const auto c2 = monitor.CpuTime();
        const long s2 = monitor.VoluntarySwitches();
        const auto w2 = UnderWine(host) ? ProcessCpuTime(server) : 0ns;
        char serverText[32] = "-";
        if (UnderWine(host)) std::snprintf(serverText, sizeof serverText, "%.3f", PercentOfCore(w2 - w1, window));
        std::printf("| %-13s | %11d | %-10s | %24.3f | %13.3f | %15.3f | %10.1f | %28s |\n", HostName(host), files,
                    wake ? "wake" : "--no-watch", PercentOfCore(c1 - c0, settle), PercentOfCore(c2 - c1, window),
                    std::chrono::duration<double, std::milli>(c2 - c1).count() / windowSeconds,
                    static_cast<double>(s2 - s1) / windowSeconds, serverText);
        std::fflush(stdout);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_idle: %s\n", e.what());
    return 1;
  }
  return 0;
}
