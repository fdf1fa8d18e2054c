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
exec build/release/bin/kelunord-monitor "${mode[@]}" "$@"
