#!/usr/bin/env bash
# Lighthouse's mobile performance audit of the built web site (build-web/site unless given),
# in Debian's chromium: prints the performance score and the longest main-thread task.
#   bash scripts/lighthouse.sh [SITE_DIR] [--runs N] [--json FILE]
# Lighthouse comes pinned with the browser tests' tools (tests/web, installed by
# scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -d tests/web/node_modules/lighthouse ]; then
  echo "lighthouse.sh: Lighthouse is not installed: run bash scripts/install-deps.sh (or npm ci in tests/web)" >&2
  exit 1
fi
exec node tests/web/lighthouse.mjs "$@"
