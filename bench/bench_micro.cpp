// The bridge's own work per request, in process: parsing, the strict integer
// conversion, dispatch against a recording driver, and one whole job cycle.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "bridge/UnitComandos.h"
#include "bridge/command_table.h"
#include "bridge/request_parser.h"
#include "driver/UnitDeclaracoes.h"
#include "http/handoff/request_queue.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/reserved_file.h"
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

// ---- The file round trip, step by step -------------------------------------
// Each step of a job cycle that serves a request, alone, on the same files
// the cycle touches, with the virtual printer as the driver (loaded from
// beside this program, on a throw-away prefix). Beside them the floor's own
// work: read, unlink, write a temporary and rename it.

// The prefix and the virtual printer, shared by the step benchmarks.
struct VirtualPrinter {
  testing::TempDir prefix;
  std::unique_ptr<driver::DriverLibrary> library;
  std::string dir;
  VirtualPrinter() {
    setenv("KELUNORD_PREFIX", prefix.str().c_str(), 1);
    fs::create_directories(prefix.path() / "drive_c" / "windows" / "system32");
    dir = (prefix.path() / "drive_c").string();
    library = std::make_unique<driver::DriverLibrary>((platform::ExecutableDir() / "libzarovi32.so").string());
    library->Api().Kelunord_FI_AbrePortaSerial();
  }
  std::string At(const char* name) const { return dir + "/" + name; }
  void PutCommand(const char* text = "61|") const {
    std::ofstream(At("Zarovi32.cmd"), std::ios::binary) << text;
  }
};

VirtualPrinter& Printer() {
  static VirtualPrinter printer;
  return printer;
}

// Is there a command file: the look and the stamp the intake takes.
void BM_Step1_Look(benchmark::State& state) {
  auto& p = Printer();
  p.PutCommand();
  const std::string path = p.At("Zarovi32.cmd");
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::FileExists(path));
    benchmark::DoNotOptimize(platform::StampOf(path));
  }
}
BENCHMARK(BM_Step1_Look);

// The last request's replies removed (none there, as in a closed loop).
void BM_Step2_ClearOldReplies(benchmark::State& state) {
  auto& p = Printer();
  const std::string status = p.At("Status.txt"), ret = p.At("Retorno.txt");
  fs::remove(status);
  fs::remove(ret);
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::DeleteFileAt(status));
    benchmark::DoNotOptimize(platform::DeleteFileAt(ret));
  }
}
BENCHMARK(BM_Step2_ClearOldReplies);

// The activity log's date of the command file (only when the log is on).
void BM_Step3_LogDate(benchmark::State& state) {
  auto& p = Printer();
  p.PutCommand();
  const std::string path = p.At("Zarovi32.cmd");
  for (auto _ : state) benchmark::DoNotOptimize(platform::FileModifiedText(path));
}
BENCHMARK(BM_Step3_LogDate);

// The read: no-follow, non-blocking, size-bounded open, under a read lease
// (arg 1) or the same open without the lease (arg 0), for its price.
void BM_Step4_Read(benchmark::State& state) {
  auto& p = Printer();
  p.PutCommand();
  const std::string path = p.At("Zarovi32.cmd");
  for (auto _ : state) {
    if (state.range(0)) benchmark::DoNotOptimize(platform::ReadFileShared(path, 65536));
    else benchmark::DoNotOptimize(platform::ReadRegularFile(path, 65536));
  }
  state.SetLabel(state.range(0) ? "leased" : "no lease");
}
BENCHMARK(BM_Step4_Read)->Arg(1)->Arg(0);

// The reply's room reserved before the command file goes, then given back.
void BM_Step5_ReserveReply(benchmark::State& state) {
  auto& p = Printer();
  const std::string status = p.At("Status.txt");
  for (auto _ : state) platform::ReservedFile slot(status, 64);
}
BENCHMARK(BM_Step5_ReserveReply);

// The command file deleted (its creation is not timed).
void BM_Step6_DeleteCommand(benchmark::State& state) {
  auto& p = Printer();
  const std::string path = p.At("Zarovi32.cmd");
  for (auto _ : state) {
    state.PauseTiming();
    p.PutCommand();
    state.ResumeTiming();
    benchmark::DoNotOptimize(platform::DeleteFileAt(path));
  }
}
BENCHMARK(BM_Step6_DeleteCommand);

// The driver call of 61| on the virtual printer (it writes Retorno.txt), then
// the status query that the reply reports.
void BM_Step7_DriverCallAndStatus(benchmark::State& state) {
  auto& p = Printer();
  bridge::TComando cmd;
  bridge::ParseRequest("61|", cmd);
  const bridge::CommandRow* row = bridge::FindCommandRow(cmd.Numero);
  int32_t a = 0, b = 0, c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(row->invoke(p.library->Api(), cmd));
    p.library->Api().Kelunord_FI_RetornoImpressora(&a, &b, &c);
  }
}
BENCHMARK(BM_Step7_DriverCallAndStatus);

// The reply written into its room and renamed to Status.txt (room included).
// (Renaming over a Status.txt still there would make ext4 write the data out
// at once: a client removes it first.)
void BM_Step8_PublishReply(benchmark::State& state) {
  auto& p = Printer();
  const std::string status = p.At("Status.txt");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(status);  // the client removed the last one, as in a closed loop
    state.ResumeTiming();
    platform::ReservedFile(status, 64).Publish("6,0,0\r\n");
  }
}
BENCHMARK(BM_Step8_PublishReply);

// All of it: one job cycle serving 61| with the virtual printer.
void BM_JobCycleVirtualPrinter(benchmark::State& state) {
  auto& p = Printer();
  bridge::CommandBridge bridge(p.library->Api(), bridge::ActivityLog("/dev/null"));
  for (auto _ : state) {
    state.PauseTiming();
    p.PutCommand();
    state.ResumeTiming();
    bridge.ProcessCommandFiles(p.dir);
  }
}
BENCHMARK(BM_JobCycleVirtualPrinter);

// The floor's work for the same request: read, unlink, temporary written and renamed.
void BM_FloorFileWork(benchmark::State& state) {
  auto& p = Printer();
  const std::string command = p.At("Zarovi32.cmd"), tmp = p.At("status.tmp"), status = p.At("Status.txt");
  char request[4096];
  for (auto _ : state) {
    state.PauseTiming();
    p.PutCommand();
    fs::remove(status);
    state.ResumeTiming();
    int f = open(command.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(read(f, request, sizeof request));
    close(f);
    unlink(command.c_str());
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(write(out, "6,0,0\r\n", 7));
    close(out);
    rename(tmp.c_str(), status.c_str());
  }
}
BENCHMARK(BM_FloorFileWork);

}  // namespace

// The HTTP request's crossings between threads, each an empty job sent and
// answered, on the same mechanisms as the listener (no request work at all):
// the I/O thread's hand-off to a worker and the answer posted back to it
// (asio), and the worker's hand-off to the bridge's queue, whose thread wakes
// from poll() on its signal, and the answer handed back through a promise.
// A request pays both round trips; the floor pays neither. The argument is
// how long (us) every thread sleeps before each round trip, as the monitor's
// threads do between requests and while another thread works on one; the
// time is that of the round trip alone.
template <typename RoundTrip>
void TimeRoundTrips(benchmark::State& state, RoundTrip&& roundTrip) {
  const auto idle = std::chrono::microseconds(state.range(0));
  for (auto _ : state) {
    if (idle.count() > 0) std::this_thread::sleep_for(idle);
    const auto start = std::chrono::steady_clock::now();
    roundTrip();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_HopIoToWorkerAndBack(benchmark::State& state) {
  namespace asio = boost::asio;
  asio::io_context io;  // this thread plays the I/O thread
  asio::thread_pool workers(2);
  TimeRoundTrips(state, [&] {
    bool answered = false;
    asio::post(workers, [&] { asio::post(io, [&] { answered = true; }); });
    while (!answered) {
      io.restart();
      io.run_one();
    }
  });
  workers.join();
}
BENCHMARK(BM_HopIoToWorkerAndBack)->Arg(0)->Arg(200)->UseManualTime();

void BM_HopWorkerToBridgeAndBack(benchmark::State& state) {
  http::RequestQueue queue;
  queue.SetAccepting(true);
  std::atomic<bool> stop{false};
  std::thread bridge([&] {  // the bridge's thread: waits on the queue's signal, runs what waits
    while (!stop) {
      pollfd p{static_cast<int>(queue.WaitHandle()), POLLIN, 0};
      if (poll(&p, 1, 100) > 0) queue.RunPending();
    }
  });
  TimeRoundTrips(state, [&] {
    auto done = std::make_shared<std::promise<int>>();
    auto answer = done->get_future();
    queue.Submit([done](bool) { done->set_value(200); });
    benchmark::DoNotOptimize(answer.get());
  });
  stop = true;
  bridge.join();
  queue.SetAccepting(false);
}
BENCHMARK(BM_HopWorkerToBridgeAndBack)->Arg(0)->Arg(200)->UseManualTime();

BENCHMARK_MAIN();
