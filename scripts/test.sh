#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite, the same suite built with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, and a short run of each fuzz
# target (about a minute in all).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
(cd build && ctest --output-on-failure -j "$jobs")

# The sanitizer build: optimised lightly (-O1 is enough for the sanitizers), and only the suite
# and the programs it runs. The web site's tests are left to the plain build.
echo "== the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DDARTS_SANITIZE=ON -DDARTS_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DDARTS_WEB_SITE="$PWD/build-asan/no-web-site" >/dev/null
# The match server's suites (and the server they start) are built when the server is.
asan_targets=(darts_tests record_sync_tests simulate_legs)
grep -q "^DARTS_SERVER:INTERNAL=ON" build-asan/CMakeCache.txt 2>/dev/null && asan_targets+=(server_tests online_tests)
cmake --build build-asan -j "$jobs" --target "${asan_targets[@]}"
(
  cd build-asan
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions="$PWD/../tests/sanitizers/lsan.supp":print_suppressions=0
  ctest --output-on-failure -j "$jobs"
)

echo "== fuzz targets, a short run each"
bash scripts/fuzz.sh "${DARTS_FUZZ_SECONDS:-12}"
