// A whole receipt of ten items: through the monitor's `POST /v1/receipts`
// (the real headless program, the virtual printer behind it, one client and
// four at once), beside the same driver calls made directly, one after the
// other, on the virtual printer library in this process. The calls are the
// receipt's own steps as the monitor plans them (open, the ten sales, the
// start of the closing, the payment, the end); what the monitor adds around
// them (its checks, the printer's counters read before each step, the
// progress kept on the disk, the status query after each call, HTTP) is the
// difference. At the end: the ratio of one client's receipt to the direct
// calls' sum, and receipts per second with four clients.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_support.h"
#include "bridge/command_table.h"
#include "driver/UnitDeclaracoes.h"
#include "platform/paths.h"
#include "receipts/receipt_request.h"
#include "receipts/receipt_steps.h"
#include "temp_dir.h"

namespace kelunord::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr int kItems = 10;

// Ten items of one unit each and the exact amount in cash.
std::string ReceiptBody() {
  json items = json::array();
  for (int i = 1; i <= kItems; ++i)
    items.push_back({{"code", "00" + std::to_string(i)}, {"description", "PRODUTO " + std::to_string(i)},
                     {"tax", "II"}, {"quantity", 1}, {"unitPrice", std::to_string(i) + ",50"}});
  int cents = 0;
  for (int i = 1; i <= kItems; ++i) cents += i * 100 + 50;
  const std::string amount = std::to_string(cents / 100) + "," + std::to_string(cents % 100);
  return json{{"items", items}, {"payments", {{{"form", "Dinheiro"}, {"amount", amount}}}}, {"message", "OBRIGADO"}}
      .dump();
}

// ---- The same calls, straight on the virtual printer library ---------------

struct DirectPrinter {
  testing::TempDir prefix;
  std::unique_ptr<driver::DriverLibrary> library;
  std::vector<bridge::TComando> calls;
  DirectPrinter() {
    setenv("KELUNORD_PREFIX", prefix.str().c_str(), 1);
    fs::create_directories(prefix.path() / "drive_c" / "windows" / "system32");
    library = std::make_unique<driver::DriverLibrary>((platform::ExecutableDir() / "libzarovi32.so").string());
    library->Api().Kelunord_FI_AbrePortaSerial();
    const receipts::ParsedReceipt parsed = receipts::ParseReceipt(ReceiptBody());
    if (!parsed.problems.empty()) throw std::runtime_error("receipt refused: " + parsed.problems.front().problem);
    for (const receipts::Step& step : receipts::PlanSteps(parsed.receipt)) {
      bridge::TComando cmd;
      cmd.Numero = step.number;
      for (size_t i = 0; i < step.params.size() && i < cmd.P.size(); ++i) cmd.P[i] = step.params[i];
      calls.push_back(cmd);
    }
  }
};

void BM_ReceiptDirectCalls(benchmark::State& state) {
  static DirectPrinter printer;
  const driver::DriverApi& api = printer.library->Api();
  for (auto _ : state) {
    for (const bridge::TComando& cmd : printer.calls) {
      const int32_t result = bridge::FindCommandRow(cmd.Numero)->invoke(api, cmd);
      if (result != driver::kSuccess) {
        state.SkipWithError(("command " + std::to_string(cmd.Numero) + " answered " + std::to_string(result)).c_str());
        return;
      }
    }
  }
  state.counters["calls"] = static_cast<double>(printer.calls.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiptDirectCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// ---- Through the monitor ----------------------------------------------------

// One headless monitor with HTTP for the whole run.
struct MonitorWithHttp {
  Prefix prefix;
  int port = FreePort();
  std::unique_ptr<Monitor> monitor;
  MonitorWithHttp() {
    prefix.SetSetting("HttpPort", static_cast<uint32_t>(port));
    monitor = std::make_unique<Monitor>(prefix, std::vector<std::string>{}, Host::Headless);
    httplib::Client client("127.0.0.1", port);
    for (int i = 0; i < 2000; ++i) {
      auto r = client.Get("/v1/status");
      if (r && r->status == 200 && json::parse(r->body, nullptr, false).value("running", false)) {
        // One receipt before the measure: the first one's files and tables are not the figure.
        auto first = client.Post("/v1/receipts", {{"Idempotency-Key", "bench-cupom-primeiro"}}, ReceiptBody(),
                                 "application/json");
        if (!first || first->status != 200) throw std::runtime_error("the monitor did not print a receipt");
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("the monitor did not serve over HTTP");
  }
};

MonitorWithHttp& SharedMonitor() {
  static MonitorWithHttp monitor;
  return monitor;
}

std::atomic<long> nextKey{0};

void BM_ReceiptOverHttp(benchmark::State& state) {
  MonitorWithHttp& m = SharedMonitor();
  httplib::Client client("127.0.0.1", m.port);  // one kept-alive connection per client
  client.set_tcp_nodelay(true);
  client.set_keep_alive(true);
  client.set_read_timeout(30s);
  const std::string body = ReceiptBody();
  for (auto _ : state) {
    httplib::Headers headers{{"Idempotency-Key", "bench-cupom-" + std::to_string(nextKey++)}};
    auto r = client.Post("/v1/receipts", headers, body, "application/json");
    if (!r || r->status != 200 || !json::parse(r->body, nullptr, false).value("ok", false)) {
      state.SkipWithError(r ? ("answered " + std::to_string(r->status) + ": " + r->body).c_str() : "no answer");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiptOverHttp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0)->Threads(1)->Threads(4);

// Keeps what the summary needs: the time of a receipt, and the rate.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Figures& f = figures[run.benchmark_name()];
      f.ms = run.GetAdjustedRealTime();
      if (auto it = run.counters.find("items_per_second"); it != run.counters.end()) f.perSecond = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  struct Figures {
    double ms = 0, perSecond = 0;
  };
  std::map<std::string, Figures> figures;
};

}  // namespace
}  // namespace kelunord::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kelunord::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& f = reporter.figures;
  // By the benchmark's name and, for the HTTP one, its number of clients.
  auto find = [&](const std::string& start, const std::string& end) -> const kelunord::bench::SummaryReporter::Figures* {
    for (const auto& [name, figures] : f)
      if (name.rfind(start, 0) == 0 && name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
        return &figures;
    return nullptr;
  };
  const auto* direct = find("BM_ReceiptDirectCalls", "");
  const auto* one = find("BM_ReceiptOverHttp", "threads:1");
  const auto* four = find("BM_ReceiptOverHttp", "threads:4");
  if (direct && one && direct->ms > 0)
    std::printf("receipt of %d items over HTTP, one client: %.3f ms; the same driver calls directly: %.3f ms; "
                "ratio %.2fx (goal: within 1.2x)\n",
                kelunord::bench::kItems, one->ms, direct->ms, one->ms / direct->ms);
  if (one) std::printf("receipts per second, one client: %.1f\n", one->perSecond);
  if (four) std::printf("receipts per second, 4 clients at once: %.1f\n", four->perSecond);
  benchmark::Shutdown();
  return 0;
}
