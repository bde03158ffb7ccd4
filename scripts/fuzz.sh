#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each of them: first every
# committed input in fuzz/corpus/ (the regression cases), then new inputs for SECONDS each
# (default 12: eight runs, the six targets and the 32-bit png and wav, so 96 seconds of fuzzing
# after the committed inputs and the builds, some minutes in all). New interesting inputs go to build-fuzz/corpus/,
# crashes to build-fuzz/artifacts/; the committed corpus is only read. The asset decoders (png,
# wav) run again built for 32 bits (-m32, in build-fuzz32/), as the browser's 32-bit WebAssembly
# runs them: sizes and offsets that fit 64 bits may wrap there.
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
# run_target NAME BUILD-FOLDER LABEL
run_target() {
  local target=$1 tree=$2 label=$3
  local binary=$tree/fuzz/${target}_fuzz
  local corpus=$tree/corpus/$target
  mkdir -p "$corpus" "$tree/artifacts"
  # Long enough for a PNG whose data inflates past what its header allows for. (A scene of more
  # objects than the limit is a megabyte: fuzz/corpus/scene has one, run whole.)
  local max_len=4096
  [ "$target" = script ] && max_len=2048
  [ "$target" = png ] && max_len=16384
  # Every committed input whole, however long (the fuzzing run below cuts inputs at max_len).
  "$binary" -runs=1 -timeout=10 fuzz/corpus/$target/* >"$tree/$target-regression.log" 2>&1 || {
    cat "$tree/$target-regression.log" >&2
    echo "fuzz: $label: a committed input fails" >&2
    exit 1
  }
  if ! "$binary" -max_total_time="$seconds" -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/dict/$target.dict -artifact_prefix="$tree/artifacts/$target-" -print_final_stats=1 \
      "$corpus" fuzz/corpus/$target >"$tree/$target.log" 2>&1; then
    tail -40 "$tree/$target.log" >&2
    echo "fuzz: $label found a crash; the input is in $tree/artifacts/" >&2
    exit 1
  fi
  local runs rate size
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$tree/$target.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$tree/$target.log")
  size=$(($(ls fuzz/corpus/$target | wc -l) + $(ls "$corpus" | wc -l)))
  summary+=("$(printf '%-7s %9s runs %7s/s  corpus %5s inputs' "$label" "$runs" "$rate" "$size")")
}
for target in scene skin png wav script records; do
  run_target $target build-fuzz $target
done

# The 32-bit build of the asset decoders (Debian's gcc-multilib gives the 32-bit C library).
cmake -S . -B build-fuzz32 -DDARTS_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS=-m32 \
  -DCMAKE_EXE_LINKER_FLAGS=-m32 -DDARTS_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz32 -j "$jobs" --target png_fuzz wav_fuzz >/dev/null
for target in png wav; do
  run_target $target build-fuzz32 "$target-32"
done
printf 'fuzz: %s\n' "${summary[@]}"
