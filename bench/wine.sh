#!/usr/bin/env bash
# The Windows build's hosts under Wine, in one run (bench/run.sh --wine): the
# file and HTTP round trips of the Win32 window host (kelunord-monitor.exe, a
# tray program) beside the headless host (kelunord-monitor.com --headless),
# --no-watch and floors under Wine (bench_floor.exe), then their idle cost.
# Only ratios count under Wine. The benchmark programs are the Linux ones
# (bench_http, bench_idle): they start the Windows programs through wine64 in
# a throw-away Wine prefix, on a display of their own (Xvfb, a window manager,
# a notification area), and reach them through the watch directory in the
# prefix's drive C: and over loopback.
# Extra arguments go to bench_http (for example: --requests 500).
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
bash scripts/deps.sh windows
bash scripts/deps.sh test
export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}"
export CMAKE_C_COMPILER_LAUNCHER="$CMAKE_CXX_COMPILER_LAUNCHER"

# The HTTP library for the Windows build; scripts/windows.sh keeps one under
# build/windows.
source scripts/windows_common.sh
httplib_dir="$src/build/windows/cpp-httplib"
[ -f "$httplib_dir/httplib.h" ] || { httplib_dir="$src/build/bench-windows/cpp-httplib"; fetch_httplib "$httplib_dir"; }

windows_build="$src/build/bench-windows/x86_64"
cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKELUNORD_BUILD_GUI=OFF -DKELUNORD_BUILD_TESTS=OFF -DKELUNORD_BUILD_BENCH=ON \
  -DKELUNORD_HTTPLIB_DIR="$httplib_dir" >/dev/null
cmake --build "$windows_build" -j2 --target kelunord-monitor kelunord-monitor-console zarovi32 bench_floor
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKELUNORD_BUILD_BENCH=ON -DKELUNORD_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j2 --target bench_http bench_idle

# wine64 itself: plain `wine` goes through the 32-bit loader when wine32 is installed.
wine64="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(dirname "$wine64")/wineserver"
work="$(mktemp -d)"
export WINEPREFIX="$work/wine" WINELOADER="$wine64" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export KELUNORD_WINE="$wine64" KELUNORD_BENCH_WINDOWS_BIN="$windows_build/bin"
unset WAYLAND_DISPLAY
display_pids=()
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
start_display
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine64" wineboot --init </dev/null >/dev/null 2>&1

echo "== Wine: $("$wine64" --version), prefix made; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== round trips: Win32 window host beside the headless host and --no-watch (only ratios count)"
build/bench/bin/bench_http --hosts wine-headless,wine-window --rss-requests 0 "$@"
echo
echo "== idle cost of both hosts under Wine"
build/bench/bin/bench_idle --hosts wine-headless,wine-window
echo "== load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
