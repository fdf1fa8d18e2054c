#!/usr/bin/env bash
# Passes a build's output through and times its phases: a line starting with
# "== " opens a phase and closes the one before. At the end of the input it
# prints each phase's time and the total (also after a failure: the last phase
# is then the one that failed).
# Parts that ran side by side within a phase (their output kept in a log and
# printed after) report their own times: a line "=- SECONDS NAME" is listed
# under the phase it was printed in.
# Usage: COMMAND | scripts/phase_clock.sh
set -uo pipefail
start=$EPOCHSECONDS
names=() begins=()
part_of=() part_secs=() part_names=()
while IFS= read -r line; do
  printf '%s\n' "$line"
  if [[ $line == "== "* ]]; then
    names+=("${line#== }")
    begins+=("$EPOCHSECONDS")
  elif [[ $line =~ ^=-\ ([0-9]+)\ (.*)$ ]]; then
    part_of+=($((${#names[@]} - 1)))
    part_secs+=("${BASH_REMATCH[1]}")
    part_names+=("${BASH_REMATCH[2]}")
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
  for j in "${!part_of[@]}"; do
    [ "${part_of[$j]}" -eq "$i" ] && printf '%10s    %s\n' "$(minutes "${part_secs[$j]}")" "${part_names[$j]}"
  done
done
printf '%8s  %s\n' "$(minutes $((end - start)))" "total"
