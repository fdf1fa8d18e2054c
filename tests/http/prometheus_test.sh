#!/usr/bin/env bash
# The metrics against the real tools: the headless monitor serves a few
# requests (files, legacy, HTTP, a refused one), promtool checks its
# exposition, and a real Prometheus on loopback scrapes it (with the token,
# as the documented scrape configuration does) and answers with the counts.
# Usage: prometheus_test.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

export KELUNORD_PREFIX="$work/prefix"
port="$(free_port)"
"$bin/kelunord-monitor" --set HttpPort="$port" HttpToken=metrics-token >/dev/null
"$bin/kelunord-monitor" --headless >"$work/monitor.out" 2>&1 &
pids+=($!)
url="http://127.0.0.1:$port"
for _ in $(seq 100); do curl -sf -o /dev/null -H 'Authorization: Bearer metrics-token' "$url/v1/status" && break; sleep 0.1; done

"$bin/kelunord-send" 45 >/dev/null
"$bin/kelunord-send" --legacy 6 >/dev/null
for _ in 1 2; do
  curl -sf -o /dev/null -H 'Authorization: Bearer metrics-token' -d '{"number": 45}' "$url/v1/requests"
done
curl -s -o /dev/null -H 'Authorization: Bearer metrics-token' -d 'not json' "$url/v1/requests"
curl -s -o /dev/null -H 'Host: rebound.example' "$url/v1/status"  # refused by the listener
[ "$(curl -s -o /dev/null -w '%{http_code}' "$url/metrics")" = 401 ] || fail "/metrics without the token"

curl -sf -H 'Authorization: Bearer metrics-token' "$url/metrics" >"$work/metrics.txt"
promtool check metrics <"$work/metrics.txt" || fail "promtool check metrics"

prom_port="$(free_port)"
cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
scrape_configs:
  - job_name: kelunord-monitor
    authorization:
      credentials: metrics-token
    static_configs:
      - targets: ["127.0.0.1:$port"]
YAML
promtool check config "$work/prometheus.yml" >/dev/null || fail "promtool check config"
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
  --web.listen-address="127.0.0.1:$prom_port" >"$work/prometheus.log" 2>&1 &
pids+=($!)

# The value of one query's single series, or nothing yet.
query() {
  curl -s --get --data-urlencode "query=$1" "http://127.0.0.1:$prom_port/api/v1/query" 2>/dev/null |
    python3 -c 'import json,sys
r = json.load(sys.stdin)["data"]["result"]
print(r[0]["value"][1] if len(r) == 1 else "")' 2>/dev/null || true
}
for _ in $(seq 150); do [ "$(query 'up{job="kelunord-monitor"}')" = 1 ] && break; sleep 0.2; done
expect() {
  local got
  got="$(query "$1")"
  [ "$got" = "$2" ] || { tail -5 "$work/prometheus.log" >&2; fail "$1 is '$got', expected $2"; }
  echo "ok: $1 = $2"
}
expect 'up{job="kelunord-monitor"}' 1
expect 'kelunord_requests_total{transport="http",result="ok"}' 2
expect 'kelunord_requests_total{transport="file",result="ok"}' 1
expect 'kelunord_requests_total{transport="legacy",result="ok"}' 1
expect 'kelunord_http_refusals_total{reason="bad_request"}' 1
expect 'kelunord_http_listener_refusals_total{reason="bad_host"}' 1
expect 'kelunord_driver_call_duration_seconds_count' 4
expect 'kelunord_printer_condition{condition="paper_out"}' 0
expect 'count(kelunord_build_info)' 1
