#!/usr/bin/env bash
# Starts kelunord-monitor with the virtual printer under Xvfb, drives it with
# its keys and saves the main window and each dialog as PNG pictures in
# docs/screenshots/. Needs Xvfb and the X test extension's client library.
# Usage: scripts/screenshots.sh   (KELUNORD_JOBS sets the build's parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
build=build/screenshots
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELUNORD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kelunord-monitor zarovi32 -j"${KELUNORD_JOBS:-2}" >/dev/null
mkdir -p "$out"

work="$(mktemp -d)"
xvfb_pid="" monitor_pid=""
cleanup() {
  [ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A machine of its own: prefix, autostart entries, runtime directory.
export KELUNORD_PREFIX="$work/prefix" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 QT_QPA_PLATFORMTHEME=
"$build/bin/kelunord-monitor" --set ExeMode=2 COM=COM1 Path='C:\' >/dev/null

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

"$build/bin/kelunord-monitor" >"$work/monitor.log" 2>&1 &
monitor_pid=$!
ini="$KELUNORD_PREFIX/drive_c/windows/system32/zarovi32.ini"
shot() { python3 scripts/xshot.py "$@"; }

main="Kelunord MONITOR"
shot "wait:$main" sleep:0.5 "shot:$main:$out/main-stopped.png"
shot key:F2 sleep:0.3 "shot:$main:$out/main-running.png"
shot key:F5 "shot:Kelunord MONITOR - Configurações:$out/settings.png" key:Escape
shot key:F6 sleep:1 "shot:Informações da impressora:$out/printer-test.png" key:Return
# The printer switched off: the test's message and failure panel, then
# "Fechar", and the port message when the bridge cannot start again.
printf '[simulador]\r\nLigada=0\r\n' >>"$ini"
shot key:F6 sleep:1 "shot:Atenção:$out/printer-test-message.png" key:Return sleep:0.5 \
  "shot:Informações da impressora:$out/printer-test-failure.png" "click:Informações da impressora:258:173" \
  "shot:Error:$out/port-message.png" key:Return
sed -i 's/^Ligada=0/Ligada=1/' "$ini"
shot key:F4 "shot:Sobre:$out/about.png" key:Return
shot key:F1 "shot:Kelunord MONITOR - Lista de atalhos:$out/shortcuts.png" key:Return
shot key:F8 "shot:Information:$out/close-confirmation.png" key:Return
wait "$monitor_pid" && monitor_pid=""

# A start-up whose auto start cannot open the port: the message comes before
# the window was ever shown, in the middle of the screen.
"$build/bin/kelunord-monitor" --set ExeMode=1 AutoStart=1 >/dev/null
sed -i 's/^Ligada=1/Ligada=0/' "$ini"
"$build/bin/kelunord-monitor" >>"$work/monitor.log" 2>&1 &
monitor_pid=$!
shot "wait:Error" sleep:0.5 "screen:$out/startup-port-message.png" key:Return "wait:$main" key:F8 key:Return
wait "$monitor_pid" && monitor_pid=""
echo "Screenshots in $out:"
ls "$out"
