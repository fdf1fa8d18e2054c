#!/usr/bin/env bash
# Installs an example's npm packages into DEST from its committed lockfile
# (npm ci), again only when the lockfile changed; downloads are kept in the
# build directory's npm cache. Without npm there is nothing to install: the
# example's test says it is skipped.
# Usage: npm_install.sh EXAMPLE_DIR DEST CACHE_DIR
set -euo pipefail
src="$1" dest="$2" cache="$3"
command -v npm >/dev/null || { echo "npm is not installed: the JavaScript example's test is skipped"; exit 0; }
mkdir -p "$dest"
if ! cmp -s "$src/package-lock.json" "$dest/package-lock.json" || [ ! -d "$dest/node_modules" ]; then
  cp "$src/package.json" "$src/package-lock.json" "$dest/"
  (cd "$dest" && npm ci --no-audit --no-fund --ignore-scripts --cache "$cache" --prefer-offline)
fi
