#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the core
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, a short
# run of each fuzz target, then the Windows build with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs="$(nproc)"

echo "== build and test"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

echo "== Debian package (built from the test build, installed, served, purged)"
KELUNORD_JOBS="$jobs" bash scripts/package-check.sh build/test

echo "== sanitizers (core tests)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKELUNORD_SANITIZE=ON -DKELUNORD_BUILD_GUI=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs" -L core

echo "== fuzz targets (clang's libFuzzer with ASan and UBSan, 20 s each)"
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELUNORD_FUZZ=ON \
  -DKELUNORD_BUILD_GUI=OFF -DKELUNORD_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz_targets
bash fuzz/run.sh build/fuzz 20

echo "== Windows build (mingw-w64, tests under Wine)"
KELUNORD_JOBS="$jobs" bash scripts/windows.sh
