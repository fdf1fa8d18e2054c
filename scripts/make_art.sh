#!/usr/bin/env bash
# Regenerates the pictures of the windows from scripts/make_art/make_art.cpp: the Qt
# windows' JPEG and PNG (src/ui/images), the Win32 windows' BMP and ICO (src/winui/images).
# The generated files are committed, so a normal build does not run this.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S scripts/make_art -B build/make_art -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/make_art -j2 >/dev/null
QT_QPA_PLATFORM=offscreen build/make_art/make_art src/ui/images src/winui/images
