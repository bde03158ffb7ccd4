#!/usr/bin/env bash
# The match server under load on this machine: bot phones in matches that throw a dart a second
# each, against one server keeping its matches in files, then against two servers sharing a
# Redis (each match's host on one, its guest on the other). Prints a line a run.
#   bash bench/online_load.sh [MATCHES...]      (default 100 500 1000 2000; REDIS_ONLY=1: only Redis)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(100 500 1000 2000)
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# Starts darts_server with its options; sets $port. The bot phones throw as fast as the server
# answers, as no finger can: the gauges are taken as sent (--judge-throws off).
start_server() {
  local log=$work/server-$RANDOM.log
  : >"$log"
  "$build/server/darts_server" --port 0 --max-open-matches 100000 --max-connections-per-address 100000 \
    --rate 100 --judge-throws off "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    port=$(sed -nE 's/^listening on [0-9.]+:([0-9]+).*/\1/p' "$log" || true)
    [ -n "$port" ] && return
    sleep 0.1
  done
  echo "the server did not start" >&2
  exit 1
}

ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
[ -n "${REDIS_ONLY:-}" ] || for n in "${counts[@]}"; do
  start_server --state "$work/files-$n"
  printf 'files, one process:    '
  "$build/server/online_load" --port "$port" --matches "$n" --seconds 20
  kill "${pids[-1]}"
done

redis_port=$((20000 + RANDOM % 20000))
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no >"$work/redis.log" 2>&1 &
pids+=($!)
sleep 0.5
for n in "${counts[@]}"; do
  start_server --redis "redis://127.0.0.1:$redis_port"
  first=$port
  start_server --redis "redis://127.0.0.1:$redis_port"
  printf 'Redis, two processes:  '
  "$build/server/online_load" --port "$first" --port "$port" --matches "$n" --seconds 20
  kill "${pids[-1]}" "${pids[-2]}"
done
