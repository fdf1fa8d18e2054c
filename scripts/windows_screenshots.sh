#!/usr/bin/env bash
# Pictures of the Win32 windows under Wine: starts kelunord-monitor.exe with
# the virtual printer on a display of its own (Xvfb, a window manager, a
# notification area), drives it with its keys and saves each window as PNG in
# docs/screenshots/windows/. Uses the x86-64 build of scripts/windows.sh.
# Usage: scripts/windows_screenshots.sh [BIN_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build/windows/x86_64/bin}")"
out="$PWD/docs/screenshots/windows"
[ -f "$bin/kelunord-monitor.exe" ] || { echo "no $bin/kelunord-monitor.exe: run scripts/windows.sh first" >&2; exit 1; }
bash scripts/deps.sh windows
mkdir -p "$out"

work="$(mktemp -d)"
pids=()
display_pids=()
cleanup() {
  WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  for pid in "${pids[@]}" "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The x86-64 programs: with the 32-bit Wine installed, a plain "wine" is the
# 32-bit loader.
wine64=/usr/lib/wine/wine64
source scripts/windows_common.sh
start_display
"$wine64" wineboot --init >/dev/null 2>&1

ini="$WINEPREFIX/drive_c/windows/system32/zarovi32.ini"
printf '[simulador]\r\nStatus=6,0,0\r\nLigada=1\r\n' >"$ini"
"$wine64" "$bin/kelunord-monitor.com" --set ExeMode=2 >/dev/null 2>&1

window() {  # the X window of a title, once it is mapped
  for _ in $(seq 100); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.2
  done
  echo "no window \"$1\"" >&2
  return 1
}
shot() {  # shot TITLE FILE: the window with its frame
  local id
  id="$(window "$1")"
  sleep 0.8
  import -frame -window "$id" "$out/$2"
  echo "$out/$2"
}
key() { sleep 0.3; xdotool key "$@"; }
# A key for the main window: it is made the active window first.
mainkey() { sleep 0.5; xdotool windowactivate --sync "$(window "$main")" >/dev/null 2>&1 || true; key "$@"; }

main="Kelunord MONITOR"
# The help looked for in an accented folder that has none: the help-not-found box.
KELUNORD_HELP_DIR='C:\ajuda-área' "$wine64" "$bin/kelunord-monitor.exe" >/dev/null 2>&1 &
pids+=($!)
xdotool windowactivate --sync "$(window "$main")" >/dev/null 2>&1 || true
xdotool mousemove 5 5
shot "$main" main-stopped.png
mainkey F2
shot "$main" main-running.png
mainkey F5
shot "Kelunord MONITOR - Configurações" settings.png
key Escape
mainkey F4
shot "Sobre" about.png
key Return
mainkey F1
shot "Kelunord MONITOR - Lista de atalhos" shortcuts.png
key Return
# The tray icon and its menu, bottom right in the notification area.
xdotool mousemove 1012 756 click 3
sleep 1
import -window root -crop 400x300+624+468 "$out/tray-menu.png"
echo "$out/tray-menu.png"
key Escape
mainkey F6
sleep 2
shot "Informações da impressora" printer-test.png
key Return
# The printer is switched off only once the run has started again after the
# test: the virtual printer follows its INI file at once.
sleep 2
sed -i 's/^Ligada=1/Ligada=0/' "$ini"
mainkey F6
shot "Atenção" printer-test-message.png
key Return
shot "Informações da impressora" printer-test-failure.png
# "Fechar" (206,158 104 x 30 in the dialog).
xdotool mousemove --window "$(window "Informações da impressora")" 258 173 click 1
# The run started before goes on after the test: the printer is off, so the
# port does not open.
shot "Error" port-message.png
key Return
sleep 1
mainkey F7
sleep 1.5  # the box has the main window's title: the active window is the box
import -frame -window "$(xdotool getactivewindow)" "$out/help-not-found.png"
echo "$out/help-not-found.png"
key Return
mainkey F8
shot "Information" close-confirmation.png
key Return
