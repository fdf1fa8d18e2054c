#!/usr/bin/env bash
# Builds kelunord-monitor and runs it with the virtual printer: the window
# where a display is present, headless otherwise. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh runtime
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKELUNORD_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
export KELUNORD_PREFIX="${KELUNORD_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/kelunord-monitor}"
mode=()
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=(--headless); fi
echo "Prefix (drive C: is its drive_c): $KELUNORD_PREFIX"
# Where clients drop their command files: the Path setting, mapped into the prefix.
path="$(build/release/bin/kelunord-monitor --settings | sed -n 's/^Path=//p')"
if [[ "$path" =~ ^([A-Za-z]):(.*)$ ]]; then
  drive="${BASH_REMATCH[1],,}"
  rest="${BASH_REMATCH[2]//\\//}"
  path="$KELUNORD_PREFIX/drive_$drive/${rest#/}"
fi
echo "Watch directory: $path"
exec build/release/bin/kelunord-monitor "${mode[@]}" "$@"
