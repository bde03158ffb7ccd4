#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each of them: first every
# committed input in fuzz/corpus/ (the regression cases), then new inputs for SECONDS each
# (default 12, about a minute for all five). New interesting inputs go to build-fuzz/corpus/,
# crashes to build-fuzz/artifacts/; the committed corpus is only read.
#   bash scripts/fuzz.sh           # the smoke run of the test command
#   bash scripts/fuzz.sh 600       # ten minutes a target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
cxx=${DARTS_FUZZ_CXX:-$(command -v clang++ || command -v clang++-14 || true)}
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ not found" >&2
  exit 1
fi
cmake -S . -B build-fuzz -DDARTS_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs" >/dev/null

mkdir -p build-fuzz/artifacts
summary=()
for target in scene skin png wav script; do
  binary=build-fuzz/fuzz/${target}_fuzz
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  max_len=4096
  [ "$target" = script ] && max_len=2048
  # Every committed input whole, however long (the fuzzing run below cuts inputs at max_len).
  "$binary" -runs=1 fuzz/corpus/$target/* >build-fuzz/$target-regression.log 2>&1 || {
    cat build-fuzz/$target-regression.log >&2
    echo "fuzz: $target: a committed input fails" >&2
    exit 1
  }
  if ! "$binary" -max_total_time="$seconds" -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/dict/$target.dict -artifact_prefix=build-fuzz/artifacts/$target- -print_final_stats=1 \
      "$corpus" fuzz/corpus/$target >build-fuzz/$target.log 2>&1; then
    tail -40 build-fuzz/$target.log >&2
    echo "fuzz: $target found a crash; the input is in build-fuzz/artifacts/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' build-fuzz/$target.log)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' build-fuzz/$target.log)
  size=$(($(ls fuzz/corpus/$target | wc -l) + $(ls "$corpus" | wc -l)))
  summary+=("$(printf '%-7s %9s runs %7s/s  corpus %5s inputs' "$target" "$runs" "$rate" "$size")")
done
printf 'fuzz: %s\n' "${summary[@]}"
