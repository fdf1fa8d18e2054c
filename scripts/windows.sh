#!/usr/bin/env bash
# The Windows build, cross-compiled with mingw-w64 on Debian:
#  - x86-64: the core, kelunord-monitor (the tray program with its Win32
#    windows, and --headless), kelunord-send, ZAROVI32.DLL and the tests, which
#    run under Wine through CTest's cross-compiling emulator, on a display of
#    their own (Xvfb with a window manager and a notification area);
#  - i686: the same, its tests under Wine's 32-bit loader (natively, or
#    through qemu-i386 where the kernel runs no 32-bit programs), and
#    ZAROVI32.DLL's exports checked: every driver function under its plain
#    name, none decorated (the 32-bit functions are __stdcall, as the maker's
#    library exports them).
#  - the installers kelunord-monitor-<version>-setup-{x64,x86}.exe (NSIS),
#    both installed and uninstalled silently under Wine, the x64 one also as
#    a service.
# GoogleTest is built from Debian's sources with the same toolchain.
# Runs with no display and no stdin at the start, in a throw-away Wine prefix.
# Usage: scripts/windows.sh   (KELUNORD_JOBS sets the build's parallel jobs,
# KELUNORD_HELP_PAGES a directory of help pages already generated,
# KELUNORD_I386_EMULATOR=1 runs the 32-bit programs through the emulator
# on a machine that needs none)
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
jobs="${KELUNORD_JOBS:-$(nproc)}"
root="$src/build/windows"

bash scripts/deps.sh windows

source scripts/windows_common.sh

# The HTTP library, kept under $root/cpp-httplib.
httplib_dir="$root/cpp-httplib"
fetch_httplib "$httplib_dir"

# Wine's two loaders, called by name: with the 32-bit Wine installed, a plain
# "wine" is the 32-bit loader (started through the emulator below where the
# machine runs no 32-bit programs), so the x86-64 programs go to wine64.
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
work="$(mktemp -d)"
# One prefix per architecture: a 64-bit one (the x86-64 tests, the installers)
# and a 32-bit one for the i686 tests, each with its own Wine server.
export WINEPREFIX="$work/wine"
prefix32="$work/wine32"
export WINEDEBUG=-all
# No offers to install Wine's .NET and HTML engines, no display.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
display_pids=()
binfmt=""
background_pids=()
cleanup() {
  # (A build or tests still running in the background write into $work.)
  for pid in "${background_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$prefix32" wineserver -k >/dev/null 2>&1 || true
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -z "$binfmt" ] || echo -1 | "${sudo_cmd[@]}" tee "$binfmt" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# The 32-bit Linux programs (Wine's 32-bit loader and preloader): run as they
# are where the kernel runs 32-bit programs, else through the user-mode
# emulator qemu-i386, registered with binfmt_misc for this run only (under a
# name of this run's own, so that runs side by side do not unregister each
# other's). Debian 12's own qemu-user crashes on the HTTP tests: the binary
# comes from bookworm-backports' package, taken out into $root/qemu.
# KELUNORD_I386_EMULATOR=1 uses the emulator on a machine that needs none.
i386_runner=native
setup_i386() {
  # grep on the whole output, not at a pipe's end: under pipefail a writer cut
  # off by grep -q's early exit would fail the test.
  if [ "${KELUNORD_I386_EMULATOR:-0}" != 1 ] && grep -q '^ld.so' <<<"$(/lib/ld-linux.so.2 --version 2>/dev/null)"; then
    return
  fi
  local qemu="$root/qemu/qemu-i386"
  if [ ! -x "$qemu" ]; then
    local fetch
    fetch="$(mktemp -d)"
    (cd "$fetch" && apt-get download -qq -o APT::Sandbox::User=root qemu-user/bookworm-backports </dev/null)
    dpkg-deb --fsys-tarfile "$fetch"/qemu-user_*.deb | tar -x -C "$fetch" ./usr/bin/qemu-i386
    mkdir -p "$root/qemu"
    mv "$fetch/usr/bin/qemu-i386" "$qemu"
    rm -rf "$fetch"
  fi
  local misc=/proc/sys/fs/binfmt_misc
  [ -e "$misc/register" ] || "${sudo_cmd[@]}" mount -t binfmt_misc binfmt_misc "$misc"
  # 32-bit little-endian ELF executables and shared objects for the i386.
  # F: the emulator is opened now (seen from any mount namespace); P: the
  # program keeps its own argv[0].
  local name="kelunord-i386-$$"
  printf ':%s:M::%s:%s:%s:FP\n' "$name" \
    '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' \
    '\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' "$qemu" |
    "${sudo_cmd[@]}" tee "$misc/register" >/dev/null
  binfmt="$misc/$name"
  i386_runner="$("$qemu" --version)"
  i386_runner="${i386_runner%%$'\n'*}"
}

# GoogleTest for one architecture, installed under $root/gtest-<arch>.
build_gtest() {
  local arch="$1" dir="$root/gtest-$1"
  if [ ! -f "$dir/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "GoogleTest ($arch)"
    cmake -S /usr/src/googletest -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/install" -DBUILD_GMOCK=ON >/dev/null
    cmake --build "$dir/build" -j"$jobs" >/dev/null
    cmake --install "$dir/build" >/dev/null
  fi
}

# One architecture's build with its tests, run by CTest under the matching
# Wine loader in that architecture's prefix.
configure() {  # configure ARCH LOADER PREFIX BUILD_TYPE
  local emulator=(env "WINEPREFIX=$3" WINEDEBUG=-all "WINEDLLOVERRIDES=$WINEDLLOVERRIDES" "$2")
  cmake -S . -B "$root/$1" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-$1.cmake" \
    -DCMAKE_BUILD_TYPE="$4" -DKELUNORD_BUILD_GUI=OFF -DKELUNORD_BUILD_TESTS=ON \
    -DGTest_DIR="$root/gtest-$1/install/lib/cmake/GTest" -DKELUNORD_HTTPLIB_DIR="$httplib_dir" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(IFS=';'; echo "${emulator[*]}")" >/dev/null
}

# The tests of one build: everything but the windows, with no display, then
# Wine's server again, born on the display, for the windows' tests. One
# persistent server with its helper processes started away from the test
# runner's pipes: each test then starts in a moment, and no helper process
# outlives a test holding its output open.
# The first program of a Wine session that takes a message queue waits (ten
# seconds or more) while Wine brings up its desktop: a monitor run once first
# takes that wait, not a test's time limit. The tests put the driver INI file
# and the settings back as they find them.
warm_up() {  # warm_up ARCH LOADER
  timeout 20 "$2" "$root/$1/bin/kelunord-monitor.com" --headless </dev/null >/dev/null 2>&1 || true
}
run_tests() {  # run_tests ARCH LOADER PREFIX CTEST_ARGS...
  local arch="$1" loader="$2"
  local WINEPREFIX="$3"
  export WINEPREFIX
  shift 3
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  "$loader" wineboot </dev/null >/dev/null 2>&1
  warm_up "$arch" "$loader"
  ctest --test-dir "$root/$arch" --output-on-failure -j1 "$@" </dev/null
}

echo "== Windows x86-64: build"
# The emulator first, where one is needed: making the 64-bit prefix runs
# 32-bit programs too (its WoW64 half).
setup_i386
echo "32-bit programs: $i386_runner"
build_gtest x86_64
configure x86_64 "$wine64" "$WINEPREFIX" Debug
# The prefixes are made while the build compiles (a test program run by the
# build to list its tests waits for it in Wine's server).
mkdir -p "$WINEPREFIX" "$prefix32"
wineserver -p </dev/null >/dev/null 2>&1
"$wine64" wineboot --init </dev/null >/dev/null 2>&1 &
wineboot_pid=$!
# (A server started on an empty prefix makes it 64-bit unless told.)
WINEPREFIX="$prefix32" WINEARCH=win32 wineserver -p </dev/null >/dev/null 2>&1
WINEPREFIX="$prefix32" WINEARCH=win32 "$wine32" wineboot --init </dev/null >/dev/null 2>&1 &
wineboot32_pid=$!
cmake --build "$root/x86_64" -j"$jobs"
wait "$wineboot_pid"

# The i686 build compiles while the x86-64 tests run, below them in priority
# (its test programs list their tests in the 32-bit prefix, with a server of
# its own). Where the machine has the cores (KELUNORD_SIDE_BY_SIDE, by default
# 1 from 4 cores on), the i686 tests then run beside the x86-64 ones as well,
# each architecture on a display of its own, and each one's output is kept in
# a log, printed once both are over, its steps timed for
# scripts/phase_clock.sh ("=- SECONDS NAME" lines). Else the x86-64 tests
# run first, then the rest of the i686 build and its tests, on one display.
side_by_side="${KELUNORD_SIDE_BY_SIDE:-}"
if [ -z "$side_by_side" ]; then
  side_by_side=0
  [ "$(nproc)" -lt 4 ] || side_by_side=1
fi
step_name=""
step_start=0
step() {  # step NAME: closes the step before and opens NAME
  step_end
  step_name="$1"
  step_start=$SECONDS
  if [ "$side_by_side" = 1 ]; then echo "-- $1"; else echo "== $1"; fi
}
step_end() {
  [ -z "$step_name" ] || [ "$side_by_side" != 1 ] || echo "=- $((SECONDS - step_start)) $step_name"
  step_name=""
}

build_i686() {
  renice -n 10 -p "$BASHPID" >/dev/null
  build_gtest i686
  configure i686 "$wine32" "$prefix32" Release
  cmake --build "$root/i686" -j"$jobs"
}
tests_x86_64() {  # tests_x86_64 DISPLAY
  step "Windows x86-64: tests under Wine"
  (unset DISPLAY; run_tests x86_64 "$wine64" "$WINEPREFIX" -LE winui)
  step "Windows x86-64: the windows' tests under Wine, on a display"
  DISPLAY="$1" run_tests x86_64 "$wine64" "$WINEPREFIX" -L winui
  step_end
}
tests_i686() {  # tests_i686 DISPLAY
  step "Windows i686: tests under Wine"
  (unset DISPLAY; run_tests i686 "$wine32" "$prefix32" -LE winui)
  step "Windows i686: the windows' tests under Wine, on a display"
  DISPLAY="$1" run_tests i686 "$wine32" "$prefix32" -L winui
  step_end
  WINEPREFIX="$prefix32" wineserver -k >/dev/null 2>&1 || true
}

wait "$wineboot32_pid"
if [ "$side_by_side" = 1 ]; then
  start_display x86_64
  display64="$DISPLAY"
  start_display i686
  display32="$DISPLAY"
  unset DISPLAY
  echo "== Windows x86-64 and i686 side by side: the i686 build, each one's tests under Wine"
  (tests_x86_64 "$display64") >"$work/x86_64.log" 2>&1 </dev/null &
  x86_64_pid=$!
  background_pids+=("$x86_64_pid")
  (
    step "Windows i686: build (beside the x86-64 tests)"
    (build_i686)
    tests_i686 "$display32"
  ) >"$work/i686.log" 2>&1 </dev/null &
  i686_pid=$!
  background_pids+=("$i686_pid")
  x86_64_status=0 i686_status=0
  wait "$x86_64_pid" || x86_64_status=$?
  wait "$i686_pid" || i686_status=$?
  background_pids=()
  for arch in x86_64 i686; do
    echo "-- the $arch log"
    cat "$work/$arch.log"
  done
  [ "$x86_64_status" -eq 0 ] || echo "the Windows x86-64 tests failed" >&2
  [ "$i686_status" -eq 0 ] || echo "the Windows i686 build or tests failed" >&2
  [ "$x86_64_status" -eq 0 ] && [ "$i686_status" -eq 0 ] || exit 1
  # The installers below run in the 64-bit prefix, on its display.
  export DISPLAY="$display64"
else
  i686_start=$SECONDS
  (build_i686; echo "i686 build: $((SECONDS - i686_start)) s, beside the x86-64 tests") \
    >"$work/i686-build.log" 2>&1 </dev/null &
  i686_pid=$!
  background_pids+=("$i686_pid")
  start_display
  tests_x86_64 "$DISPLAY"

  echo "== Windows i686: build (what is left of it)"
  i686_status=0
  wait "$i686_pid" || i686_status=$?
  background_pids=()
  cat "$work/i686-build.log"
  [ "$i686_status" -eq 0 ] || { echo "the i686 build failed" >&2; exit 1; }
  tests_i686 "$DISPLAY"
fi

echo "== Windows i686: ZAROVI32.DLL exports"
dll="$root/i686/bin/ZAROVI32.DLL"
expected="$(sed -n 's/^KELUNORD_DRIVER_FN([^,]*, *\([A-Za-z0-9_]*\),.*/\1/p' src/driver/driver_functions.def | sort)"
# objdump -p lists the export table as "[ordinal] name" lines after "[Ordinal/Name Pointer] Table".
exported="$(i686-w64-mingw32-objdump -p "$dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)"
decorated="$(grep -E '@|^_' <<<"$exported" || true)"
missing="$(comm -23 <(echo "$expected") <(echo "$exported"))"
if [ -n "$decorated" ] || [ -n "$missing" ] || [ "$(wc -l <<<"$expected")" -ne 274 ]; then
  [ -z "$decorated" ] || printf 'decorated exports:\n%s\n' "$decorated"
  [ -z "$missing" ] || printf 'missing exports:\n%s\n' "$missing"
  echo "ZAROVI32.DLL (i686) exports are wrong" >&2
  exit 1
fi
echo "ZAROVI32.DLL (i686): all $(wc -l <<<"$expected") functions exported undecorated"

echo "== Windows installers"
version="$(sed -n 's/^project(KelunordMonitor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
# The help pages are the same on every platform: a native build's
# (KELUNORD_HELP_PAGES names one already made), else one made here.
help_dir="${KELUNORD_HELP_PAGES:-}"
if [ -z "$help_dir" ]; then
  cmake -S . -B "$root/native" -DCMAKE_BUILD_TYPE=Release -DKELUNORD_BUILD_GUI=OFF -DKELUNORD_BUILD_TESTS=OFF >/dev/null
  cmake --build "$root/native" --target kelunord_help -j"$jobs" >/dev/null
  help_dir="$root/native/bin/help"
fi
[ -f "$help_dir/index.html" ] || { echo "no help pages in $help_dir" >&2; exit 1; }
for arch in x64 x86; do
  triplet=x86_64
  [ "$arch" = x86 ] && triplet=i686
  # What the installer carries: the programs and the virtual printer, stripped.
  stage="$root/stage-$arch"
  rm -rf "$stage" && mkdir -p "$stage"
  for f in kelunord-monitor.exe kelunord-monitor.com kelunord-send.exe ZAROVI32.DLL; do
    "$triplet-w64-mingw32-strip" -o "$stage/$f" "$root/$triplet/bin/$f"
  done
  setup="$root/kelunord-monitor-$version-setup-$arch.exe"
  makensis -INPUTCHARSET UTF8 -V2 -DVERSION="$version" -DARCH="$arch" -DBINDIR="$stage" -DHELPDIR="$help_dir" \
    -DOUTFILE="$setup" packaging/windows/kelunord-monitor.nsi
  echo "$setup"
done
echo "== Windows installers (x64, x86) under Wine"
# Both in the 64-bit prefix, where the x86 installer and its programs run as
# 32-bit programs on 64-bit Windows do: the Wine server of the windows' tests,
# born after the prefix was made (see service_test.sh).
bash tests/winui/installer_test.sh "$root/kelunord-monitor-$version-setup-x64.exe" x64
bash tests/winui/installer_test.sh "$root/kelunord-monitor-$version-setup-x86.exe" x86
bash tests/winui/service_test.sh "$root/kelunord-monitor-$version-setup-x64.exe"
