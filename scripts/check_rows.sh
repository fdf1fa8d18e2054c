# Sourced by the check scripts: one line per check, and a count at the end.
#   check NAME COMMAND...   runs COMMAND, prints "ok: NAME" or "FAILED: NAME"
#   check_summary WHAT      prints the counts; fails when a check failed
passed=0
failed=0
check() {
  local name="$1"
  shift
  if "$@"; then
    echo "ok: $name"
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    failed=$((failed + 1))
  fi
}
check_summary() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
