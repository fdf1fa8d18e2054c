#!/usr/bin/env bash
# Builds the Debian package and checks it as an administrator would meet it:
# lintian without errors; the installed desktop entry, AppStream metadata and
# systemd units validate; the installed monitor serves a request from the
# installed kelunord-send with the installed virtual printer; purge leaves
# nothing of ours behind. Installs the package on this machine (root or
# sudo) and purges it again; safe to run twice.
# Usage: scripts/package-check.sh [BUILD_DIR]  (a build configured with
# CMAKE_INSTALL_PREFIX=/usr; default: a Release build in build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${KELUNORD_JOBS:-$(nproc)}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive

passed=0
failed=0
check() {  # check NAME COMMAND...: one line per check
  local name="$1"
  shift
  if "$@"; then
    echo "ok: $name"
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    failed=$((failed + 1))
  fi
}

build="${1:-build/package}"
if [ $# -eq 0 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKELUNORD_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$jobs"
rm -f "$build"/kelunord-monitor_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/kelunord-monitor_*_*.deb)"
echo "package: $deb"

check "lintian reports no errors" lintian --fail-on error "$deb"

# A package left by an interrupted run goes first.
"${as_root[@]}" dpkg --purge kelunord-monitor >/dev/null 2>&1 || true
"${as_root[@]}" dpkg -i "$deb" </dev/null >/dev/null
files="$(mktemp)"
prefix="$(mktemp -d)"
monitor_pid=""
cleanup() {
  [ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null || true
  "${as_root[@]}" dpkg --purge kelunord-monitor >/dev/null 2>&1 || true
  rm -rf "$prefix" "$files"
}
trap cleanup EXIT
dpkg -L kelunord-monitor | while read -r f; do [ -d "$f" ] || echo "$f"; done >"$files"

check "desktop entry validates" desktop-file-validate /usr/share/applications/example.kelunord.monitor.desktop
check "AppStream metadata validates" appstreamcli validate --no-net /usr/share/metainfo/example.kelunord.monitor.metainfo.xml
check "system unit verifies" systemd-analyze verify /usr/lib/systemd/system/kelunord-monitor.service
check "user unit verifies" systemd-analyze verify /usr/lib/systemd/user/kelunord-monitor.service
check "system user created, services disabled" bash -c \
  'getent passwd kelunord-monitor >/dev/null && ! systemctl is-enabled kelunord-monitor >/dev/null 2>&1'
check "manual pages installed" test -s /usr/share/man/man1/kelunord-monitor.1.gz -a -s /usr/share/man/man1/kelunord-send.1.gz
check "help page per command installed" test -s /usr/share/kelunord-monitor/help/comando-089.html

# The installed programs on a temporary prefix, with the installed virtual printer.
export KELUNORD_PREFIX="$prefix"
unset KELUNORD_DRIVER KELUNORD_HELP_DIR
/usr/bin/kelunord-monitor --set ArqLog=1 >/dev/null
/usr/bin/kelunord-monitor --headless >"$prefix/stdout" 2>&1 &
monitor_pid=$!
for _ in $(seq 100); do grep -q "watch directory" "$prefix/stdout" && break; sleep 0.1; done
reply="$(/usr/bin/kelunord-send --timeout 10000 45 || true)"
check "installed monitor serves installed kelunord-send" test "$reply" = "6,0,0"
check "activity log in the prefix, owner and group only" test "$(stat -c %a "$prefix/KelunordMonitor.log")" = 640
kill -TERM "$monitor_pid"
status=0
wait "$monitor_pid" || status=$?
monitor_pid=""
check "monitor ends cleanly on SIGTERM" test "$status" -eq 0
unset KELUNORD_PREFIX

"${as_root[@]}" dpkg --purge kelunord-monitor >/dev/null
left="$(while read -r f; do [ -e "$f" ] && echo "$f"; done <"$files"; true)"
[ -e /var/lib/kelunord-monitor ] && left="$left /var/lib/kelunord-monitor"
getent passwd kelunord-monitor >/dev/null && left="$left user:kelunord-monitor"
check "purge leaves nothing of ours" test -z "$left"
[ -n "$left" ] && echo "left behind: $left"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
