#!/usr/bin/env bash
# The help pages' examples against the real headless program: the curl,
# Python and JavaScript (in Node, as the POS page's browser would send it,
# with its origin) examples each print exactly the output the page claims
# (docs/help/exemplos/saida.txt), the time in ms aside; the retry is a replay
# of the keyed request, not a second call.
# Usage: examples_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin="$1" examples="$2/docs/help/exemplos" here="$(dirname "$0")"
work="$(mktemp -d)"
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
normalise() { sed -E 's/"ms":[0-9.]+/"ms":N/g'; }
expected="$(normalise <"$examples/saida.txt")"

run() {  # NAME COMMAND...: a fresh monitor (fresh keys), the example, its output checked
  local name="$1"
  shift
  export KELUNORD_PREFIX="$work/$name"
  local port
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  "$bin/kelunord-monitor" --set HttpPort="$port" HttpOrigins=https://pdv.exemplo >/dev/null
  "$bin/kelunord-monitor" --headless >"$work/$name.monitor" 2>&1 &
  pid=$!
  for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/v1/status" && break; sleep 0.1; done
  local out
  out="$(KELUNORD_URL="http://127.0.0.1:$port" "$@")" || fail "$name exited with $?"
  kill "$pid"
  wait "$pid" || true
  pid=
  [ "$(normalise <<<"$out")" = "$expected" ] || fail "$name printed:"$'\n'"$out"$'\n'"instead of:"$'\n'"$expected"
  # The retry's answer is the recorded one, to the ms.
  [ "$(sed -n 3p <<<"$out")" = "$(sed -n 2p <<<"$out") (replayed: true)" ] || fail "$name: the retry was not a replay"
  echo "ok: $name"
}

run curl bash "$examples/curl.sh"
run python python3 "$examples/python.py"
run javascript node "$here/run_page_example.js" "$examples/javascript.js" https://pdv.exemplo
