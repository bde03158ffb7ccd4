#!/usr/bin/env bash
# Checks that every folder includes only its own headers and those of the layers below it:
#
#   engine/core                         the bottom: nothing else of the engine
#   engine/physics, gui, audio          core
#   engine/runtime                      core, physics, gui, audio
#   engine/io, render, platform         the runtime and what it stands on
#   board, game                         core, physics, gui, audio (never the runtime, io,
#                                       render or a platform)
#   art                                 core and game (the layout's sizes)
#   app, tools, tests, bench            anything
#
# External libraries are fenced by the build instead (cmake/forbidden for game code).
set -euo pipefail
cd "$(dirname "$0")/.."

engine_modules="engine/core|engine/physics|engine/gui|engine/audio"
declare -A allowed=(
  [engine/core]="engine/core"
  [engine/physics]="engine/core|engine/physics"
  [engine/gui]="engine/core|engine/gui"
  [engine/audio]="engine/core|engine/audio"
  [engine/runtime]="$engine_modules|engine/runtime"
  [engine/io]="$engine_modules|engine/runtime|engine/io"
  [engine/render]="$engine_modules|engine/runtime|engine/render"
  [engine/platform]="$engine_modules|engine/runtime|engine/platform"
  [board]="$engine_modules|board"
  [game]="$engine_modules|board|game"
  [art]="engine/core|game|art"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")
    if ! grep -qE "^(${allowed[$folder]})/" <<<"$included"; then
      echo "$file includes \"$included\": $folder may include only ${allowed[$folder]//|/, }"
      status=1
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" --include='*.h' --include='*.cpp' || true)
done
# The rules of the games (the match model, the rules interface, the game modes) stand on nothing
# of the engine or the rest of the game: only on each other and on what a dart hit.
rules_files=(game/Match.h game/Match.cpp game/Rules.h game/Rules.cpp)
[ -d game/modes ] && rules_files+=(game/modes/*)
while IFS= read -r line; do
  echo "${line%%:*} includes $(sed -E 's/.*#include ("[^"]+").*/\1/' <<<"${line#*:}"): the rules include only the rules and board/AreaHit.h"
  status=1
done < <(grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${rules_files[@]}" 2>/dev/null |
  grep -vE '"(game/Match\.h|game/Rules\.h|game/modes/[^"]+|board/AreaHit\.h)"' || true)
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
