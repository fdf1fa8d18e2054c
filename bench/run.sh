#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs all four; see bench/README.md.
# Extra arguments go to bench_e2e (for example: --files 20000).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKELUNORD_BUILD_BENCH=ON \
  -DKELUNORD_BUILD_TESTS=OFF -DKELUNORD_BUILD_GUI=OFF >/dev/null
cmake --build build/bench -j2 --target bench_e2e bench_idle bench_micro bench_http kelunord-monitor zarovi32
echo "== end to end, closed loop"
build/bench/bin/bench_e2e "$@"
echo
echo "== idle cost"
build/bench/bin/bench_idle
echo
echo "== micro"
build/bench/bin/bench_micro
echo
echo "== HTTP beside files"
build/bench/bin/bench_http
