#!/usr/bin/env bash
# Passes a build's output through and times its phases: a line starting with
# "== " opens a phase and closes the one before. At the end of the input it
# prints each phase's time and the total (also after a failure: the last phase
# is then the one that failed).
# Usage: COMMAND | scripts/phase_clock.sh
set -uo pipefail
start=$EPOCHSECONDS
names=() begins=()
while IFS= read -r line; do
  printf '%s\n' "$line"
  if [[ $line == "== "* ]]; then
    names+=("${line#== }")
    begins+=("$EPOCHSECONDS")
  fi
done
end=$EPOCHSECONDS
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
echo
echo "== phase times (min:s)"
for i in "${!names[@]}"; do
  next=$end
  [ $((i + 1)) -lt ${#names[@]} ] && next=${begins[$((i + 1))]}
  printf '%8s  %s\n' "$(minutes $((next - begins[i])))" "${names[$i]}"
done
printf '%8s  %s\n' "$(minutes $((end - start)))" "total"
