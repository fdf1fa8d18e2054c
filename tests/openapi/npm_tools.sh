#!/usr/bin/env bash
# Installs the OpenAPI checks' npm packages into TOOLS_DIR from the committed
# lockfile (npm ci), again only when the lockfile changed; downloads are kept
# in the build directory's npm cache.
# Usage: npm_tools.sh SOURCE_DIR TOOLS_DIR CACHE_DIR
set -euo pipefail
src="$1/tests/openapi" tools="$2" cache="$3"
mkdir -p "$tools"
if ! cmp -s "$src/package-lock.json" "$tools/package-lock.json" || [ ! -d "$tools/node_modules" ]; then
  cp "$src/package.json" "$src/package-lock.json" "$tools/"
  (cd "$tools" && npm ci --no-audit --no-fund --ignore-scripts --cache "$cache" --prefer-offline)
fi
