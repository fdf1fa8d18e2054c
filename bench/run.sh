#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all in one run; see bench/README.md.
# Extra arguments go to bench_e2e (for example: --files 20000).
# bench/run.sh --wine: the Windows build's hosts under Wine instead (below).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --wine ]; then
  shift
  exec bash bench/wine.sh "$@"
fi
bash scripts/deps.sh test
# With the windows: the Qt window host is measured too (offscreen, no display needed).
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKELUNORD_BUILD_BENCH=ON \
  -DKELUNORD_BUILD_TESTS=OFF -DKELUNORD_BUILD_GUI=ON >/dev/null
cmake --build build/bench -j2 --target bench_fair bench_e2e bench_idle bench_micro bench_keys bench_http bench_receipts kelunord-monitor zarovi32
echo "== load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== the headless monitor beside fair floors, interleaved: p50 ratios and CPU per request"
build/bench/bin/bench_fair
echo
echo "== round trips of every host beside their floors (files, HTTP, --no-watch)"
build/bench/bin/bench_http
echo
echo "== end to end, headless, closed loop"
build/bench/bin/bench_e2e "$@"
echo
echo "== idle cost of every host"
build/bench/bin/bench_idle
echo
echo "== micro: the bridge's work and the file round trip by step"
build/bench/bin/bench_micro
echo
echo "== the key store's cost per keyed request, empty and at its bound"
build/bench/bin/bench_keys
echo
echo "== a whole receipt of 10 items over HTTP beside the same driver calls made directly; 4 clients at once"
build/bench/bin/bench_receipts
echo "== load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
