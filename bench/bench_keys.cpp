// The key store's cost per keyed request. First as it fills: a claim, its
// start line, the answer and its line, and the live page's list of unknown
// keys, with the store empty and holding 50,000 answered keys (its bound),
// the flush left out (it costs the same at any size). Then what a keyed
// request waits for on the disk: the same steps with the start flushed, beside
// a floor that writes one small file and flushes it in the same directory;
// /1: a file written and removed elsewhere before each one, as the driver's
// return file is, which a flush that commits the file system's journal
// carries along.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "http/keys/idempotency_store.h"
#include "temp_dir.h"

namespace {

using kelunord::http::IdempotencyStore;
using kelunord::http::StoreLimits;

// One keyed request's visits to the store; flushed: with its start made durable.
void KeyedRequest(IdempotencyStore& store, const std::string& key, bool flushed = false) {
  store.Lookup(key, "digest");
  store.MarkStarted(key, "digest", 45, R"({"coo":1,"open":0})");
  if (flushed) store.MakeDurable(key);
  store.Answer(key, {200, R"({"ok":true,"status":[6,0,0],"statusLine":"6,0,0","return":["1"]})"});
  store.Record(key);
}

void BM_KeyedRequest(benchmark::State& state) {
  const auto held = static_cast<size_t>(state.range(0));
  kelunord::testing::TempDir dir;
  StoreLimits limits;
  limits.maxRecords = held + 1000000;
  IdempotencyStore store(dir.path() / "keys", limits);
  for (size_t i = 0; i < held; ++i) KeyedRequest(store, "k" + std::to_string(i));
  // A few left unknown by an earlier crash, as the live page lists them.
  for (size_t i = 0; i < 10; ++i) {
    store.Lookup("caiu" + std::to_string(i), "digest");
    store.MarkStarted("caiu" + std::to_string(i), "digest", 45);
  }
  auto restarted = std::make_unique<IdempotencyStore>(dir.path() / "keys", limits);
  size_t n = 0;
  for (auto _ : state) {
    KeyedRequest(*restarted, "novo" + std::to_string(n++));
    benchmark::DoNotOptimize(restarted->UnknownKeys(50));
  }
  state.counters["keys"] = static_cast<double>(restarted->Size());
}
BENCHMARK(BM_KeyedRequest)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);

// What the driver's return file does to the disk: created, written, removed.
void ReturnFile(const std::filesystem::path& dir) {
  const std::string path = (dir / "RetornoHttp-0.txt").string();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    benchmark::DoNotOptimize(write(fd, "1,2,3\r\n", 7));
    close(fd);
  }
  unlink(path.c_str());
}

void BM_KeyedRequestFlushed(benchmark::State& state) {
  kelunord::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "watch");
  IdempotencyStore store(dir.path() / "keys");
  size_t n = 0;
  for (auto _ : state) {
    if (state.range(0)) ReturnFile(dir.path() / "watch");
    KeyedRequest(store, "k" + std::to_string(n++), true);
  }
  state.counters["flushes"] = benchmark::Counter(static_cast<double>(store.Flushes()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeyedRequestFlushed)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: one small file (200 bytes) written over and flushed.
void BM_FloorOneFileFlushed(benchmark::State& state) {
  kelunord::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "watch");
  const std::string file = (dir.path() / "floor.json").string();
  const std::string record(200, 'k');
  for (auto _ : state) {
    if (state.range(0)) ReturnFile(dir.path() / "watch");
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok =
        fd >= 0 && write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()) && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!ok) {
      state.SkipWithError("the floor's file could not be written");
      break;
    }
  }
}
BENCHMARK(BM_FloorOneFileFlushed)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
