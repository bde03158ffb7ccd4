#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says; with --fix,
# formats them. In a git checkout the files are the ones git tracks; without git (a copy of the
# tree, or a machine that has none) every .cpp and .h under the tree but the build folders. A check
# that finds no file at all fails: it would otherwise pass having checked nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
# Generated code is left as its generator writes it (a test compares the two).
keep() { grep -v -e '^cmake/forbidden/' -e '^game/CheckoutTable.cpp$' || true; }
if command -v git > /dev/null 2>&1 && git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | keep)
else
  echo "format: no git checkout here; checking the .cpp and .h files under $(pwd)" >&2
  mapfile -t files < <(find . \( -path './build*' -o -path './.git' -o -name node_modules \) -prune -o \
                            -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | keep | sort)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "format: no C++ files found to check" >&2
  exit 1
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files as .clang-format says"
