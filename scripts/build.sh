#!/usr/bin/env bash
# Builds the game, its tools and its tests into build/, then (when emscripten is there) the
# browser version into build-web/, whose web site (build-web/site) packs the smaller copy of the
# assets that build/'s tools make.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
jobs=$((jobs > 6 ? 6 : jobs))
# CI builds with warnings as errors (.ci/run sets DARTS_WARNINGS_AS_ERRORS=ON).
warnings=-DDARTS_WARNINGS_AS_ERRORS="${DARTS_WARNINGS_AS_ERRORS:-OFF}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$warnings" >/dev/null
cmake --build build -j "$jobs"
if command -v emcmake >/dev/null 2>&1; then
  # Debian's emscripten finds its JavaScript helpers through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release "$warnings" -DDARTS_NATIVE_BUILD_DIR="$PWD/build" >/dev/null
  cmake --build build-web -j "$jobs"
  # The native build registers the browser tests once the site is there.
  cmake -S . -B build "$warnings" >/dev/null
fi
