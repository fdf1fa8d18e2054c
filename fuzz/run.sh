#!/usr/bin/env bash
# Runs every fuzz target for a while, each on a scratch copy of its seed
# corpus (fuzz/corpus/<name>). A crash, a sanitizer report, a leak or a hang
# fails the run; the input that did it is kept as <build>/fuzz-<name>-crash-*.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS_EACH]
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"  # the targets' scratch files go with the rest
failed=()
for name in request_parser bridge reg_document state_file ini_writer http_request; do
  mkdir -p "$work/$name"
  log="$work/$name.log"
  if "$build/bin/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-$name-" "$work/$name" "$here/corpus/$name" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz ${name}: ${runs:-?} inputs in ${seconds} s, no failure"
  else
    echo "fuzz ${name}: FAILED"
    tail -n 40 "$log"
    failed+=("$name")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz targets that failed: ${failed[*]}"; exit 1; }
