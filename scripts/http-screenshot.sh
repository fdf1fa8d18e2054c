#!/usr/bin/env bash
# Opens the HTTP interface's status page in headless Chromium and saves its
# picture as docs/screenshots/http-status.png: the monitor runs headless on a
# throw-away prefix with the virtual printer, serves a few requests through
# files and over HTTP, and the page shows them with the virtual printer's tape.
# Usage: scripts/http-screenshot.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
bin="$build/bin"
[ -x "$bin/kelunord-monitor" ] || { echo "no $bin/kelunord-monitor: build first" >&2; exit 1; }
command -v chromium >/dev/null || { echo "chromium is missing (apt-get install chromium)" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export KELUNORD_PREFIX="$work/prefix" XDG_CONFIG_HOME="$work/config"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"$bin/kelunord-monitor" --set HttpPort="$port" >/dev/null
"$bin/kelunord-monitor" --headless >"$work/monitor.out" 2>&1 &
pid=$!
url="http://127.0.0.1:$port"
for _ in $(seq 100); do curl -sf "$url/v1/status" >/dev/null && break; sleep 0.1; done

# A sale over HTTP, queries through the files and the legacy file, and one refused request.
post() { curl -s -H 'Content-Type: application/json' -d "$1" "$url/v1/requests" >/dev/null; }
post '{"number": 3}'
post '{"number": 89, "params": ["001", "ARROZ", "II", "I", "1", "2", "3,50", "$", "0000"]}'
post '{"number": 89, "params": ["002", "FEIJÃO", "II", "I", "1", "1", "8,90", "$", "0000"]}'
post '{"number": 40, "params": ["A", "$", "0"]}'
"$bin/kelunord-send" --url "$url" --key venda-42 23 Dinheiro 20,00 >/dev/null
"$bin/kelunord-send" --url "$url" --key venda-42 23 Dinheiro 20,00 >/dev/null  # a retry: answered, not run again
post '{"number": 82, "params": ["Obrigado"]}'
"$bin/kelunord-send" 61 >/dev/null
"$bin/kelunord-send" --legacy 6 >/dev/null
"$bin/kelunord-send" 999 >/dev/null || true
post '{"number": 25, "params": ["2.5"]}'

mkdir -p docs/screenshots
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$work/chromium" --hide-scrollbars \
  --window-size=1400,760 --screenshot="$PWD/docs/screenshots/http-status.png" "$url/" >/dev/null 2>&1
echo "docs/screenshots/http-status.png"
