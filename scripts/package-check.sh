#!/usr/bin/env bash
# Builds the Debian package and checks it as an administrator would meet it:
# lintian without errors; the installed desktop entry, AppStream metadata and
# systemd units validate; the installed monitor serves a request from the
# installed kelunord-send with the installed virtual printer; purge leaves
# nothing of ours behind. Installs the package on this machine (root or
# sudo) and purges it again; safe to run twice.
# A build configured with CMake's default prefix packs the same paths.
# Usage: scripts/package-check.sh [BUILD_DIR]  (a build configured with
# CMAKE_INSTALL_PREFIX=/usr; default: a Release build in build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${KELUNORD_JOBS:-$(nproc)}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive

source scripts/check_rows.sh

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

# The same package from the same build configured with CMake's default prefix
# (/usr/local): its paths must not follow the configure prefix (the logrotate
# rule in /etc/logrotate.d, the virtual printer in the multiarch directory).
# The build's own prefix is put back afterwards.
default_deb_dir="$(mktemp -d)"
pack_default_prefix() {
  local configured status=0
  configured="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
  cmake -U CMAKE_INSTALL_PREFIX "$build" >/dev/null &&
    cmake --build "$build" -j"$jobs" >/dev/null &&
    (cd "$build" && cpack -G DEB -B "$default_deb_dir" >/dev/null) || status=1
  cmake -DCMAKE_INSTALL_PREFIX="$configured" "$build" >/dev/null && cmake --build "$build" -j"$jobs" >/dev/null || status=1
  return "$status"
}
deb_paths() { dpkg-deb -c "$1" | awk '{print $6}' | sort; }
same_paths_as_usr_package() {
  local default_deb
  default_deb="$(ls "$default_deb_dir"/kelunord-monitor_*_*.deb)" || return 1
  diff <(deb_paths "$deb") <(deb_paths "$default_deb") &&
    deb_paths "$default_deb" | grep -x './etc/logrotate.d/kelunord-monitor' >/dev/null
}
check "default-prefix build packs" pack_default_prefix
check "default-prefix package: the paths of the /usr one, logrotate rule in /etc" same_paths_as_usr_package
check "default-prefix package: lintian reports no errors" bash -c \
  'lintian --fail-on error "$(ls "$1"/kelunord-monitor_*_*.deb)"' _ "$default_deb_dir"
rm -rf "$default_deb_dir"

# A package left by an interrupted run goes first.
"${as_root[@]}" dpkg --purge kelunord-monitor >/dev/null 2>&1 || true
"${as_root[@]}" dpkg -i "$deb" </dev/null >/dev/null
files="$(mktemp)"
prefix="$(mktemp -d)"
monitor_pid=""
instance_pids=()
cleanup() {
  [ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null || true
  for pid in "${instance_pids[@]}"; do "${as_root[@]}" kill -TERM "$pid" 2>/dev/null || true; done
  "${as_root[@]}" dpkg --purge kelunord-monitor >/dev/null 2>&1 || true
  rm -rf "$prefix" "$files"
}
trap cleanup EXIT
dpkg -L kelunord-monitor | while read -r f; do [ -d "$f" ] || echo "$f"; done >"$files"

check "desktop entry validates" desktop-file-validate /usr/share/applications/example.kelunord.monitor.desktop
check "AppStream metadata validates" appstreamcli validate --no-net /usr/share/metainfo/example.kelunord.monitor.metainfo.xml
check "system unit verifies" systemd-analyze verify /usr/lib/systemd/system/kelunord-monitor.service
check "user unit verifies" systemd-analyze verify /usr/lib/systemd/user/kelunord-monitor.service
# A template verifies through an instance of it.
instance_unit="$(mktemp -d)/kelunord-monitor@caixa1.service"
ln -s /usr/lib/systemd/system/kelunord-monitor@.service "$instance_unit"
check "template unit verifies" systemd-analyze verify "$instance_unit"
rm -rf "$(dirname "$instance_unit")"
logrotate_reads() {  # (-d always warns that it does nothing)
  ! "${as_root[@]}" logrotate -d /etc/logrotate.d/kelunord-monitor 2>&1 | grep -v 'debug mode does nothing' |
    grep -Ei 'error|warning'
}
check "logrotate rule reads without errors" logrotate_reads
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

# Two instances side by side, as kelunord-monitor@caixa1 and @caixa2 run them:
# the system user, a prefix each; the log of one rotated by the installed
# logrotate rule, and its next request logged in the new file.
state="/var/lib/kelunord-monitor"
as_service() {  # as_service PREFIX COMMAND...: as the system user, on that prefix
  "${as_root[@]}" runuser -u kelunord-monitor -- env KELUNORD_PREFIX="$1" "${@:2}"
}
"${as_root[@]}" install -d -m 0755 "$state"
for name in caixa1 caixa2; do
  "${as_root[@]}" install -d -o kelunord-monitor -g kelunord-monitor -m 0770 "$state/$name"
  as_service "$state/$name" /usr/bin/kelunord-monitor --set ArqLog=1 >/dev/null
  as_service "$state/$name" sh -c 'echo $$ >"$KELUNORD_PREFIX/pid"; exec /usr/bin/kelunord-monitor --headless >"$KELUNORD_PREFIX/stdout" 2>&1' &
done
for name in caixa1 caixa2; do
  for _ in $(seq 100); do "${as_root[@]}" grep -qs "watch directory" "$state/$name/stdout" && break; sleep 0.1; done
  instance_pids+=("$("${as_root[@]}" cat "$state/$name/pid")")
done
log_has_requests() {  # log_has_requests FILE N: N requests logged in FILE
  test "$("${as_root[@]}" grep -c "Abrindo Arquivo" "$1" 2>/dev/null)" = "$2"
}
reply1="$(as_service "$state/caixa1" /usr/bin/kelunord-send --timeout 10000 45 || true)"
reply2="$(as_service "$state/caixa2" /usr/bin/kelunord-send --timeout 10000 45 || true)"
check "two instances serve their own directories" test "$reply1,$reply2" = "6,0,0,6,0,0"
each_logs_its_own() {
  log_has_requests "$state/caixa1/KelunordMonitor.log" 1 && log_has_requests "$state/caixa2/KelunordMonitor.log" 1
}
check "each instance logs in its own prefix" each_logs_its_own
rotate_state="$(mktemp -d)"
"${as_root[@]}" logrotate -f -s "$rotate_state/status" /etc/logrotate.d/kelunord-monitor
rm -rf "$rotate_state"
reply1="$(as_service "$state/caixa1" /usr/bin/kelunord-send --timeout 10000 45 || true)"
rotated_and_logged_anew() {
  test "$reply1" = "6,0,0" && log_has_requests "$state/caixa1/KelunordMonitor.log.1" 1 &&
    log_has_requests "$state/caixa1/KelunordMonitor.log" 1 &&
    test "$("${as_root[@]}" stat -c '%U %a' "$state/caixa1/KelunordMonitor.log")" = "kelunord-monitor 640"
}
check "logrotate: the old log kept, the next request in a new log" rotated_and_logged_anew
for pid in "${instance_pids[@]}"; do "${as_root[@]}" kill -TERM "$pid" 2>/dev/null || true; done
instance_pids=()
wait

"${as_root[@]}" dpkg --purge kelunord-monitor >/dev/null
left="$(while read -r f; do [ -e "$f" ] && echo "$f"; done <"$files"; true)"
[ -e /var/lib/kelunord-monitor ] && left="$left /var/lib/kelunord-monitor"
getent passwd kelunord-monitor >/dev/null && left="$left user:kelunord-monitor"
check "purge leaves nothing of ours" test -z "$left"
[ -n "$left" ] && echo "left behind: $left"

check_summary package
