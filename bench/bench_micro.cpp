// The bridge's own work per request, in process: parsing, the strict integer
// conversion, dispatch against a recording driver, and one whole job cycle.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bridge/UnitComandos.h"
#include "bridge/command_table.h"
#include "bridge/request_parser.h"
#include "recording_driver.h"
#include "temp_dir.h"

namespace {

using namespace kelunord;
namespace fs = std::filesystem;

const char* const kRequests[] = {
    "45|",
    "3|12345678901|",
    "89|7891234567890|ARROZ INTEGRAL 5KG|I1|I|1|2|23,90|$|0000|",
};

void BM_ParseRequest(benchmark::State& state) {
  const std::string text = bridge::ToRequestText(kRequests[state.range(0)]);
  bridge::TComando cmd;
  for (auto _ : state) {
    cmd.ClearParams();
    benchmark::DoNotOptimize(bridge::ParseRequest(text, cmd));
  }
  state.SetLabel(text);
}
BENCHMARK(BM_ParseRequest)->DenseRange(0, 2);

void BM_StrToIntStrict(benchmark::State& state) {
  static const char* const texts[] = {"45", "  -2147483648", "$7FFFFFFF"};
  const std::string_view text = texts[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(bridge::StrToIntStrict(text));
  state.SetLabel(std::string(text));
}
BENCHMARK(BM_StrToIntStrict)->DenseRange(0, 2);

// Row lookup, argument building and the call itself: what dispatch adds
// before the status reply.
void BM_DispatchCall(benchmark::State& state) {
  testing::RecordingDriver drv;
  bridge::TComando cmd;
  bridge::ParseRequest(kRequests[state.range(0)], cmd);
  for (auto _ : state) {
    const bridge::CommandRow* row = bridge::FindCommandRow(cmd.Numero);
    benchmark::DoNotOptimize(row->invoke(drv.Api(), cmd));
    drv.calls.clear();
  }
  state.SetLabel(kRequests[state.range(0)]);
}
BENCHMARK(BM_DispatchCall)->DenseRange(0, 2);

// Dispatch with its status reply: Status.txt written under a temporary name
// and renamed into place, after the old one was removed as the intake does
// (renaming over an existing file makes ext4 write the data out at once).
void BM_DispatchWithReply(benchmark::State& state) {
  testing::RecordingDriver drv;
  testing::TempDir dir;
  bridge::CommandBridge bridge(drv.Api(), bridge::ActivityLog("/dev/null"));
  bridge::ParseRequest(kRequests[state.range(0)], bridge.Comando());
  const fs::path status = dir.path() / "Status.txt";
  for (auto _ : state) {
    fs::remove(status);
    bridge.Dispatch(dir.str());
    drv.calls.clear();
  }
  state.SetLabel(kRequests[state.range(0)]);
}
BENCHMARK(BM_DispatchWithReply)->DenseRange(0, 2);

// A whole job cycle that finds a request: old replies removed, the command
// file read under a lease, logged (off), deleted, parsed, dispatched, answered.
void BM_JobCycleWithRequest(benchmark::State& state) {
  testing::RecordingDriver drv;
  testing::TempDir dir;
  bridge::CommandBridge bridge(drv.Api(), bridge::ActivityLog("/dev/null"));
  const fs::path command = dir.path() / "Zarovi32.cmd";
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(command, std::ios::binary) << kRequests[0];
    state.ResumeTiming();
    bridge.ProcessCommandFiles(dir.str());
    drv.calls.clear();
  }
}
BENCHMARK(BM_JobCycleWithRequest);

void FillDir(const fs::path& dir, int64_t count) {
  for (int64_t i = 0; i < count; ++i) std::ofstream(dir / ("venda" + std::to_string(i) + ".dat")) << "x";
}

// A job cycle that finds no command file, in a directory of N other files:
// what the monitor does twenty times a second when idle.
void BM_IdleCycle(benchmark::State& state) {
  testing::RecordingDriver drv;
  testing::TempDir dir;
  FillDir(dir.path(), state.range(0));
  bridge::CommandBridge bridge(drv.Api(), bridge::ActivityLog("/dev/null"));
  for (auto _ : state) bridge.ProcessCommandFiles(dir.str());
}
BENCHMARK(BM_IdleCycle)->Arg(0)->Arg(1000)->Arg(20000);

// The same while the directory keeps changing: an unrelated file comes and
// goes before every cycle (its creation and removal are timed too).
void BM_IdleCycleBusyDirectory(benchmark::State& state) {
  testing::RecordingDriver drv;
  testing::TempDir dir;
  FillDir(dir.path(), state.range(0));
  bridge::CommandBridge bridge(drv.Api(), bridge::ActivityLog("/dev/null"));
  const fs::path other = dir.path() / "outro.tmp";
  for (auto _ : state) {
    std::ofstream(other) << "x";
    fs::remove(other);
    bridge.ProcessCommandFiles(dir.str());
  }
}
BENCHMARK(BM_IdleCycleBusyDirectory)->Arg(0)->Arg(1000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
