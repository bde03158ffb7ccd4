#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says; with --fix,
# formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
# Generated code is left as its generator writes it (a test compares the two).
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v -e '^cmake/forbidden/' -e '^game/CheckoutTable.cpp$')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files as .clang-format says"
