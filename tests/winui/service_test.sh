#!/usr/bin/env bash
# The Windows service under Wine's service control manager, through the
# installer: /SERVICE creates and starts it (restart on failure, an event log
# source), it serves a request, a second monitor on its directory is refused,
# a stop runs the closing duties, and the uninstaller stops and removes it.
# Usage: service_test.sh SETUP.EXE   (WINEPREFIX set, Wine's server running)
# Wine's server must have been started again after the prefix was made, as
# scripts/windows.sh does before the windows' tests: in a session that made
# the prefix, Wine may run two service managers that do not see each other's
# new services.
set -uo pipefail
setup="$1"
c="$WINEPREFIX/drive_c"
service=KelunordMonitor
service_key='HKLM\SYSTEM\CurrentControlSet\Services\KelunordMonitor'
eventlog_key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\KelunordMonitor'
ini="$c/windows/system32/zarovi32.ini"
wine=/usr/lib/wine/wine64  # the x64 programs ("wine" may be the 32-bit loader)
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/check_rows.sh"
run() { "$wine" "$@" </dev/null >/dev/null 2>&1; }
state() { "$wine" sc query "$service" </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^ *STATE *: *[0-9]* *\([A-Z_]*\).*/\1/p'; }
wait_state() {  # wait_state STATE: within 30 s
  for _ in $(seq 150); do [ "$(state)" = "$1" ] && return 0; sleep 0.2; done
  return 1
}
ini_key() { tr -d '\r' <"$ini" | sed -n "s/^$1=//p"; }
regkey() { "$wine" reg query "$1" </dev/null >/dev/null 2>&1; }

echo "== service: installed with /SERVICE, served, stopped, removed"
dir="$c/KelunordServico"
# The installer's calls of other programs traced: Wine's service manager
# takes failure actions but neither keeps nor reports them (no "sc qfailure",
# QueryServiceConfig2 refuses the level), so they are read from the calls.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trace="$work/trace"
WINEDEBUG=trace+process "$wine" "$setup" /S /SERVICE '/D=C:\KelunordServico' </dev/null >/dev/null 2>>"$trace"
ran_sc() {  # ran_sc REGEX: the installer ran sc.exe with arguments matching REGEX
  # Not "grep -q" at the pipe's end: under pipefail the first grep, cut off
  # by the early exit, would fail the check on a long trace.
  grep -a 'CreateProcessInternalW' "$trace" | grep -E "sc\.exe\\\\\" $1\"" >/dev/null && return 0
  echo "sc.exe calls traced:" >&2
  grep -a 'CreateProcessInternalW.*sc\.exe' "$trace" | cut -c1-300 >&2
  return 1
}
check "service running after a silent install with /SERVICE" wait_state RUNNING
# The checks grep captured output: "... | grep -q" fails spuriously under
# pipefail (the writer, cut off by grep's early exit, fails the pipe).
check "service starts the program with --service" grep -q 'KelunordServico.kelunord-monitor.com" --service' \
  <<<"$("$wine" reg query "$service_key" /v ImagePath </dev/null 2>/dev/null | tr -d '\r')"
check "restart actions set for a crash" ran_sc "failure $service reset= [0-9]+ actions= restart/[0-9]+(/restart/[0-9]+)*"
check "restart also after a failure the service reports" ran_sc "failureflag $service 1"
check "event log source registered" regkey "$eventlog_key"
check "driver keys taken while serving" test "$(ini_key retorno),$(ini_key ConfigRede)" = "1,2"
# A generous bound: under a display, the service's first use of a window
# station can keep Wine busy for many seconds.
"$wine" 'C:\KelunordServico\kelunord-send.exe' --timeout 60000 45 </dev/null >"$work/send.out" 2>"$work/send.err"
send_rc=$?
reply="$(tr -d '\r' <"$work/send.out")"
answered() {
  [ "$reply" = "6,0,0" ] && return 0
  echo "kelunord-send: exit $send_rc, reply [$reply], service $(state); its errors:" >&2
  head -c 2000 "$work/send.err" >&2
  return 1
}
check "a request answered by the service" answered
second="$(timeout 60 "$wine" 'C:\KelunordServico\kelunord-monitor.com' --headless </dev/null 2>&1 | tr -d '\r')"
check "a second monitor on the service's directory is refused" grep -q 'atende o diret' <<<"$second"
run net stop "$service"
check "service stopped" wait_state STOPPED
check "closing driver keys written on stop" test "$(ini_key retorno),$(ini_key ConfigRede)" = "0,0"
run "$dir/uninstall.exe" /S /PURGE
for _ in $(seq 300); do [ ! -e "$dir/uninstall.exe" ] && break; sleep 0.2; done
sleep 1
check "service removed by the uninstaller" bash -c '! grep -q STATE' <<<"$("$wine" sc query "$service" </dev/null 2>/dev/null)"
check "event log source removed" bash -c "! '$wine' reg query '$eventlog_key' </dev/null >/dev/null 2>&1"
check "program removed" test ! -e "$dir/kelunord-monitor.exe"

check_summary service
