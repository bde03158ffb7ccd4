#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game.
#   bash scripts/play.sh          the game in a window (with no display: the demo leg, as text)
#   bash scripts/play.sh --web    the browser version, served at http://127.0.0.1:8080/, with the
#                                 match server for playing a friend beside it (port 8081)
#   bash scripts/play.sh SCRIPT   a headless-driver script, with the scoreboard after each `state`
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

if [ "${1:-}" = "--web" ]; then
  shift
  # The match server listens where the site does (--host ADDRESS), on port 8081, and keeps its
  # matches in the user's data folder, so a restart picks them up again.
  host=127.0.0.1
  args=("$@")
  for ((i = 0; i < ${#args[@]}; i++)); do
    [ "${args[$i]}" = "--host" ] && host=${args[$((i + 1))]:-$host}
  done
  matches=${DARTS_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/darts}/matches
  mkdir -p "$matches"
  if [ -x build/server/darts_server ]; then
    build/server/darts_server --host "$host" --port 8081 --state "$matches" &
    match_server=$!
    trap 'kill $match_server 2>/dev/null' EXIT
  else
    echo "No match server was built (Boost or hiredis missing): Play a friend is not available."
  fi
  node web/serve.mjs build-web/site "$@"
  exit
fi

if [ $# -eq 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  echo "Starting the game: tap (click) the board to aim, tap twice more to stop the gauges. Esc quits."
  exec ./build/darts
fi

script=${1:-demo/leg-301.txt}
seed=$(sed -nE 's/.*--seed ([0-9]+).*/\1/p' "$script" | head -n 1)
echo
[ $# -eq 0 ] && echo "There is no display here, so the game plays its demo leg headless."
echo "Playing $script: you (player 1, by touch) against the computer (player 2)."
echo
names=("" "you" "the computer")
./build/darts --headless --seed "${seed:-1}" "$script" | while IFS= read -r line; do
  [[ $line =~ \"playerOneRemaining\":(-?[0-9]+) ]] && you=${BASH_REMATCH[1]}
  [[ $line =~ \"playerTwoRemaining\":(-?[0-9]+) ]] && computer=${BASH_REMATCH[1]}
  [[ $line =~ \"turnTotal\":(-?[0-9]+) ]] && turn=${BASH_REMATCH[1]}
  [[ $line =~ \"dartScore\":(-?[0-9]+) ]] && dart=${BASH_REMATCH[1]}
  [[ $line =~ \"currentPlayer\":([0-9]+) ]] && player=${BASH_REMATCH[1]}
  [[ $line =~ \"gameState\":(-?[0-9]+) ]] && state=${BASH_REMATCH[1]}
  [[ $line =~ \"winner\":([0-9]+) ]] && winner=${BASH_REMATCH[1]}
  sounds=$(grep -oE '"sounds":\[[^]]*\]' <<<"$line" | sed -E 's/"sounds":\[//; s/\]//; s/"sounds\/([a-z0-9_]+)\.wav"/\1/g')
  printf '  %-13s dart %3s   turn %3s   | you %3s | computer %3s |  %s\n' \
    "${names[$player]:-?}" "${dart:-0}" "${turn:-0}" "${you:-?}" "${computer:-?}" "$sounds"
  if [[ ${state:-} == 6 ]]; then
    echo
    echo "Game shot! The leg goes to ${names[$winner]:-player $winner}."
  fi
done
