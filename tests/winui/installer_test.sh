#!/usr/bin/env bash
# The Windows installer under Wine, silent: what it installs, the Run value it
# writes (the one the settings dialog writes), a driver library already in the
# default folder kept, and what the uninstaller leaves behind.
# Usage: installer_test.sh SETUP.EXE x64|x86   (WINEPREFIX set, Wine's server
# running; the x86 installer runs with Wine's 32-bit loader, in a 64-bit
# prefix as on 64-bit Windows, or in a 32-bit one)
# The folders given with /D= have no blanks: Wine quotes an argument with
# blanks, and the installer takes /D= only unquoted, as NSIS installers do.
set -uo pipefail
setup="$1"
arch="$2"
c="$WINEPREFIX/drive_c"
case "$arch" in
  x64) wine=/usr/lib/wine/wine64 program_files='Program Files' ;;
  x86) wine=/usr/lib/wine/wine program_files='Program Files'
       [ -d "$c/Program Files (x86)" ] && program_files='Program Files (x86)' ;;
  *) echo "usage: installer_test.sh SETUP.EXE x64|x86" >&2; exit 2 ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/check_rows.sh"
run() { "$wine" "$@" </dev/null >/dev/null 2>&1; }
regvalue() {  # regvalue KEY NAME: the data of a value in the 32-bit view, empty when missing
  "$wine" reg query "$1" /v "$2" /reg:32 </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
regkey() { "$wine" reg query "$1" /reg:32 </dev/null >/dev/null 2>&1; }
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KelunordMonitor'
settings_key='HKLM\Software\Kelunord\VuvAvirer'
menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelunord MONITOR"
# The uninstaller runs a copy of itself and returns at once: wait for its work.
# The copy (Un.exe) is given the folder as "_?=FOLDER\": it has ended once no
# process has that argument any more.
uninstall() {
  run "$1\\uninstall.exe" /S "${@:3}"
  for _ in $(seq 600); do
    grep -qF -- "_?=$1\\" <<<"$(ps -eo args)" || break
    sleep 0.2
  done
}
# The machine's Run value and settings are the test's own while it runs.
run reg delete "$run_key" /v "Vuv Avirer" /f /reg:32
run reg delete "$settings_key" /f /reg:32

echo "== installer ($arch): install with start-up, settings, uninstall"
dir="$c/KelunordTeste"
run "$setup" /S /AUTOSTART '/D=C:\KelunordTeste'
for f in kelunord-monitor.exe kelunord-monitor.com kelunord-send.exe ZAROVI32.DLL uninstall.exe help/index.html; do
  check "installed $f" test -f "$dir/$f"
done
for l in "Kelunord MONITOR.lnk" "Desinstalar.lnk" "Ajuda.lnk"; do check "shortcut $l" test -f "$menu/$l"; done
check "Run value as the program writes it" test "$(regvalue "$run_key" "Vuv Avirer")" = '"C:\KelunordTeste\kelunord-monitor.exe"'
# The console twin answers in the command line; the shortcut starts the window program.
check "shortcut starts the window program" grep -qa 'kelunord-monitor\.exe' "$menu/Kelunord MONITOR.lnk"
settings="$("$wine" "C:\\KelunordTeste\\kelunord-monitor.com" --settings </dev/null 2>/dev/null | tr -d '\r')"
check "the program sees its start-up value" grep -qx 'RunAtStartup=1' <<<"$settings"
run "C:\\KelunordTeste\\kelunord-monitor.com" --set COM=COM2
check "uninstall entry" regkey "$uninstall_key"
uninstall 'C:\KelunordTeste' "$dir"
check "folder removed" test ! -e "$dir"
check "Start menu entries removed" test ! -e "$menu"
check "Run value removed" test -z "$(regvalue "$run_key" "Vuv Avirer")"
check "uninstall entry removed" bash -c "! '$wine' reg query '$uninstall_key' /reg:32 </dev/null >/dev/null 2>&1"
check "settings kept" test "$(regvalue "$settings_key" COM)" = COM2

echo "== installer ($arch): a driver library already in the default folder"
dir="$c/$program_files/Kelunord MONITOR"
mkdir -p "$dir"
printf 'the operator'"'"'s driver' >"$dir/ZAROVI32.DLL"
run "$setup" /S
check "program installed beside it" test -f "$dir/kelunord-monitor.exe" -a -f "$dir/kelunord-monitor.com"
check "driver library kept" test "$(cat "$dir/ZAROVI32.DLL")" = "the operator's driver"
check "no Run value unless asked" test -z "$(regvalue "$run_key" "Vuv Avirer")"
uninstall "C:\\$program_files\\Kelunord MONITOR" "$dir" /PURGE
check "driver library left in place" test "$(cat "$dir/ZAROVI32.DLL")" = "the operator's driver"
check "nothing else left" test "$(ls -A "$dir")" = ZAROVI32.DLL
check "settings removed when asked" bash -c "! '$wine' reg query '$settings_key' /reg:32 </dev/null >/dev/null 2>&1"
rm -rf "$dir"

echo "== installer ($arch): /PURGE removes what the program made"
dir="$c/KelunordPurge"
served="$c/pdv-purge"
mkdir -p "$served"
run "$setup" /S '/D=C:\KelunordPurge'
run 'C:\KelunordPurge\kelunord-monitor.com' --set 'Path=C:\pdv-purge'
# A run that serves the folder (ended from outside, as a shutdown ends it):
# its lock file there, noted beside the program.
timeout 15 "$wine" 'C:\KelunordPurge\kelunord-monitor.com' --headless </dev/null >/dev/null 2>&1
check "the served folder's lock file" test -f "$served/KelunordMonitor.lock"
# The activity log and an old copy of it, as a long run leaves them.
printf 'log\r\n' >"$dir/KelunordMonitor.log"
printf 'log\r\n' >"$dir/KelunordMonitor.log.1"
uninstall 'C:\KelunordPurge' "$dir" /PURGE
check "program folder removed, log and note included" test ! -e "$dir"
check "lock file removed from the served folder" test ! -e "$served/KelunordMonitor.lock"
check "the served folder itself kept" test -d "$served"
rm -rf "$served"

check_summary "installer ($arch)"
