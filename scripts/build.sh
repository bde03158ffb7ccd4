#!/usr/bin/env bash
# Builds the browser version into build-web/ (when emscripten is there), then the game, its
# tools and its tests into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
if command -v emcmake >/dev/null 2>&1; then
  # Debian's emscripten finds its JavaScript helpers through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-web -j "$jobs"
fi
# CI builds with warnings as errors (.ci/run sets DARTS_WARNINGS_AS_ERRORS=ON).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDARTS_WARNINGS_AS_ERRORS="${DARTS_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build -j "$jobs"
