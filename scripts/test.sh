#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then one clang
# build with AddressSanitizer and UndefinedBehaviorSanitizer for the core
# tests and a short run of each fuzz target, then the Windows build with its
# tests under Wine.
# Prints each phase's time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs="$(nproc)"

source scripts/ccache_env.sh

fuzz_pid=""
stop_fuzz() { [ -z "$fuzz_pid" ] || kill "$fuzz_pid" 2>/dev/null || true; }

# The clang build for the sanitizers and the fuzz targets: the core tests (the
# test programs that need no other program) and the fuzz targets (libFuzzer),
# everything under AddressSanitizer and UndefinedBehaviorSanitizer
# (cmake/fuzz.cmake).
build_asan() {
  cmake -S . -B build/asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DKELUNORD_FUZZ=ON \
    -DKELUNORD_BUILD_GUI=OFF >/dev/null
  cmake --build build/asan -j"$jobs" --target kelunord_core_tests fuzz_targets
}

run_all() {
  trap stop_fuzz EXIT
  echo "== build and test"
  cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build build/test -j"$jobs"
  ctest --test-dir build/test --output-on-failure -j"$jobs"

  echo "== Debian package (built from the test build, installed, served, purged)"
  KELUNORD_JOBS="$jobs" bash scripts/package-check.sh build/test

  echo "== systemd units in a booted Debian 12 container (the same package)"
  # About 20 s; the first run on a machine makes the cached base tree (3 min).
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" bash scripts/systemd-check.sh build/test/kelunord-monitor_*_*.deb

  echo "== sanitizers and fuzz targets: build (clang, ASan and UBSan)"
  build_asan

  echo "== sanitizers (core tests)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j"$jobs" -L core

  # Each fuzz target runs for a fixed 20 s on one core, in process: meanwhile
  # the Windows build compiles. Its report follows the Windows phases.
  bash fuzz/run.sh build/asan 20 >build/asan/fuzz-run.log 2>&1 &
  fuzz_pid=$!

  echo "== Windows build (mingw-w64, tests under Wine)"
  # The help pages are the same on every platform: the test build's.
  KELUNORD_JOBS="$jobs" KELUNORD_HELP_PAGES="$PWD/build/test/bin/help" bash scripts/windows.sh

  echo "== fuzz targets: 20 s each (run beside the Windows build)"
  local status=0
  wait "$fuzz_pid" || status=$?
  fuzz_pid=""
  cat build/asan/fuzz-run.log
  return "$status"
}
run_all | bash scripts/phase_clock.sh
