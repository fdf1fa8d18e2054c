// The key store's cost per keyed request as it fills: a claim, its start
// line, the answer and its line, and the live page's list of unknown keys,
// with the store empty and holding 50,000 answered keys (its bound). The
// flush before the call is left out: it costs the same at any size.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "http/keys/idempotency_store.h"
#include "temp_dir.h"

namespace {

using kelunord::http::IdempotencyStore;
using kelunord::http::StoreLimits;

// One keyed request's visits to the store, without the flush.
void KeyedRequest(IdempotencyStore& store, const std::string& key) {
  store.Lookup(key, "digest");
  store.MarkStarted(key, "digest", 45, R"({"coo":1,"open":0})");
  store.Answer(key, {200, R"({"ok":true})"});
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

}  // namespace

BENCHMARK_MAIN();
