#!/usr/bin/env bash
# One receipt example (examples/) against the real headless monitor and the
# virtual printer, whose paper tape is the judge:
#  - started before the monitor listens, it retries (same key) until the
#    monitor answers, and prints the receipt's COO, total and change;
#  - run again with the same key it prints the same COO, and nothing new is
#    on the tape;
#  - an invalid receipt is refused (exit 1, the field named), nothing printed;
#  - without a key it makes one, says it, and prints the next receipt.
# The monitor has a token, which the example takes from KELUNORD_HTTP_TOKEN.
# Usage: examples_test.sh BIN_DIR SOURCE_DIR curl|python|javascript NODE_MODULES
# Exit 77 (skipped) only when the example's tool is not installed.
set -euo pipefail
bin="$1" src="$2" name="$3" modules="$4"
examples="$src/examples"
case "$name" in
  curl) tool=curl; example=(bash "$examples/curl/imprime_cupom.sh") ;;
  python) tool=python3; example=(python3 "$examples/python/imprime_cupom.py") ;;
  javascript)
    tool=node
    example=(env NODE_PATH="$modules" node "$examples/javascript/imprime_cupom.js")
    command -v npm >/dev/null || { echo "npm is not installed: skipped"; exit 77; }
    ;;
  *) echo "unknown example $name" >&2; exit 2 ;;
esac
command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }

work="$(mktemp -d)"
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($name): $*" >&2
  [ -f "$work/monitor.out" ] && tail -20 "$work/monitor.out" >&2
  exit 1
}
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# The port stays free until the monitor starts, after the example's first
# try: it is taken below the kernel's range for ports it hands out (from
# 32768), where the other tests' servers and every client connection take
# theirs.
port=
low="$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)"
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % (low > 21000 ? low - 20000 : 1000)))
  listening "$candidate" || { port=$candidate; break; }
done
[ -n "$port" ] || fail "no free port"

export KELUNORD_PREFIX="$work/prefix" XDG_CONFIG_HOME="$work/prefix/config"
unset KELUNORD_DRIVER
export KELUNORD_URL="http://127.0.0.1:$port" KELUNORD_HTTP_TOKEN=token-do-exemplo
"$bin/kelunord-monitor" --set HttpPort="$port" HttpToken="$KELUNORD_HTTP_TOKEN" >/dev/null
tape="$KELUNORD_PREFIX/drive_c/bobina.txt"
on_tape() { grep -c "$1" "$tape" 2>/dev/null || true; }

# run TAG KEY [FILE]: the example with the receipt FILE (the sample one) under
# KEY (none: the example makes one); its exit status in $work/TAG.code, its
# output in $work/TAG.out and $work/TAG.err.
run() {
  local code=0
  "${example[@]}" "${3:-$examples/cupom.json}" ${2:+"$2"} >"$work/$1.out" 2>"$work/$1.err" || code=$?
  echo "$code" >"$work/$1.code"
}
# check TAG CODE: the run's exit status was CODE.
check() {
  [ "$(cat "$work/$1.code")" = "$2" ] ||
    fail "$1 exited with $(cat "$work/$1.code"), not $2; it printed:"$'\n'"$(cat "$work/$1.out" "$work/$1.err")"
}
printed='^cupom impresso: COO ([0-9]+), total 65\.01, troco 4\.99'
coo() { sed -nE "s/$printed.*/\1/p" "$work/$1.out"; }

# Started before the monitor listens: once its first try has failed, the
# monitor starts, and its retries under the same key reach it. The example
# stands still (SIGSTOP) until the monitor serves, so however slow the start
# on a busy machine, its retries are not spent meanwhile.
run first venda-1 &
runner=$!
for _ in $(seq 300); do
  grep -qE 'nova tentativa|Failed to connect|Couldn.t connect' "$work/first.err" 2>/dev/null && break
  sleep 0.1
done
grep -qE 'nova tentativa|Failed to connect|Couldn.t connect' "$work/first.err" ||
  fail "no failed first try: $(cat "$work/first.err")"
client="$(pgrep -P "$runner" | head -n 1)"
[ -n "$client" ] && kill -STOP "$client"
"$bin/kelunord-monitor" --headless >"$work/monitor.out" 2>&1 &
pid=$!
serving() {
  curl -sf -H "Authorization: Bearer $KELUNORD_HTTP_TOKEN" "$KELUNORD_URL/v1/status" 2>/dev/null |
    grep -q '"running":true'
}
for _ in $(seq 600); do serving && break; sleep 0.1; done
[ -n "$client" ] && kill -CONT "$client"
serving || fail "the monitor did not come to serve"
wait "$runner"
check first 0
grep -qE "$printed\$" "$work/first.out" || fail "first printed: $(cat "$work/first.out")"
[ "$(on_tape 'ARROZ TIPO 1 5KG')" = 1 ] || fail "the receipt is not on the tape once"
echo "ok: printed COO $(coo first) after retrying until the monitor listened"

# The same key again: the same receipt, nothing new on the tape.
cp "$tape" "$work/tape.before"
run again venda-1
check again 0
grep -qE "$printed \(repetição: nada impresso de novo\)\$" "$work/again.out" || fail "again printed: $(cat "$work/again.out")"
[ "$(coo again)" = "$(coo first)" ] || fail "the retry answered another COO"
cmp -s "$tape" "$work/tape.before" || fail "the retry printed on the tape: $(diff "$work/tape.before" "$tape")"
echo "ok: the same key replays COO $(coo again), the tape unchanged"

# Invalid for this printer: refused, the field named, nothing printed.
sed 's/"tax": "01"/"tax": "05"/' "$examples/cupom.json" >"$work/invalido.json"
run invalid venda-2 "$work/invalido.json"
check invalid 1
grep -q 'HTTP 422' "$work/invalid.err" && grep -q 'items\[0\]\.tax' "$work/invalid.err" ||
  fail "invalid said: $(cat "$work/invalid.err")"
cmp -s "$tape" "$work/tape.before" || fail "an invalid receipt printed"
echo "ok: an invalid receipt is refused, naming items[0].tax"

# Without a key: one is made and said; the next receipt is printed.
run newkey ""
check newkey 0
grep -q '^chave: ' "$work/newkey.err" || fail "no key said: $(cat "$work/newkey.err")"
[ "$(coo newkey)" -gt "$(coo first)" ] || fail "newkey printed: $(cat "$work/newkey.out")"
[ "$(on_tape 'ARROZ TIPO 1 5KG')" = 2 ] || fail "the second receipt is not on the tape once"
echo "ok: a new key ($(sed -n 's/^chave: \([^ ]*\).*/\1/p' "$work/newkey.err")) printed COO $(coo newkey)"
