#!/usr/bin/env bash
# Hunts for end-to-end tests that fail now and then: runs the tests labelled
# e2e (the real programs against the virtual printer) N times, in a random
# order, at twice as many at once as the machine has cores, with a busy loop
# on every core beside them. Prints each repetition's failures, then the
# total and the tests that failed, with how often. Builds the test build
# (build/test) first where it is missing or out of date. Not run by CI.
# Usage: scripts/flake-hunt.sh [N]   (N repetitions, 10 by default; each
# repetition's CTest output is kept in build/test/flake-hunt/)
# Exits 1 when a test failed.
set -euo pipefail
cd "$(dirname "$0")/.."
reps="${1:-10}"
[[ $reps =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [REPETITIONS]" >&2; exit 2; }
cores="$(nproc)"
build=build/test

bash scripts/deps.sh test
source scripts/ccache_env.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$cores" >/dev/null

hogs=()
stop_hogs() {
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${hogs[@]}"; do wait "$pid" 2>/dev/null || true; done
  hogs=()
}
trap stop_hogs EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$cores"); do
  yes >/dev/null &
  hogs+=($!)
done

logs="$build/flake-hunt"
mkdir -p "$logs"
echo "flake hunt: $reps repetitions of the e2e tests, ctest -j$((2 * cores)), a busy loop on each of $cores cores"
declare -A failed_count=()
failures=0
for rep in $(seq "$reps"); do
  log="$logs/repetition-$rep.log"
  status=0
  ctest --test-dir "$build" -L '^e2e$' -j"$((2 * cores))" --schedule-random --output-on-failure \
    --no-tests=error </dev/null >"$log" 2>&1 || status=$?
  # CTest's list at the end: "  12 - Suite.Name (Failed)" or "(Timeout)".
  mapfile -t failed < <(sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \(.*\) (\([^)]*\))$/\1 (\2)/p' "$log")
  summary="$(grep -E '^[0-9]+% tests passed' "$log" || true)"
  if [ "$status" -ne 0 ] && [ ${#failed[@]} -eq 0 ]; then
    failed=("(ctest itself, exit status $status: see $log)")
  fi
  echo "repetition $rep/$reps: ${summary:-no summary}"
  for name in "${failed[@]}"; do
    # (A test whose fixture or dependency failed is not run: not its fault.)
    if [[ $name == *" (Not Run)" ]]; then
      echo "  not run: ${name% (*} (a test it needs failed)"
      continue
    fi
    echo "  failed: $name"
    failed_count["${name% (*}"]=$((${failed_count["${name% (*}"]:-0} + 1))
    failures=$((failures + 1))
  done
done
stop_hogs

echo
echo "$reps repetitions, $failures failures"
for name in "${!failed_count[@]}"; do
  printf '%5d  %s\n' "${failed_count[$name]}" "$name"
done | sort -rn
echo "(logs: $logs/)"
[ "$failures" -eq 0 ]
