#!/usr/bin/env bash
# The match server under load on this machine, loopback only: bot phones in matches that throw a
# dart a second each, against 1, 2 and 4 server processes sharing one Redis (with several, each
# match's host on one process and its guest on the next), and, with FILES=1, against one server
# keeping its matches in files. Prints a line a run: darts a second, the median and 99th
# percentile of throw-to-update (a throw leaving its phone to the dart reaching the other phone),
# and the processor time per dart of the servers and of Redis. The machine's load average is
# printed before each run: other work on it shows in the numbers.
#   bash bench/online_load.sh [MATCHES...]      (default 1000 5000 10000)
#   PROCESSES="1 2 4"  SECONDS_RUN=20  INTERVAL=1000 (ms between a match's darts)  FILES=1
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1000 5000 10000)
read -r -a processes <<<"${PROCESSES:-1 2 4}"
seconds=${SECONDS_RUN:-20}
interval=${INTERVAL:-1000}
work=$(mktemp -d)
keep=${KEEP_LOGS:-}
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "$keep" ]; then echo "logs in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Starts darts_server with its options; sets $port and $pid. The bot phones throw as fast as the
# server answers, as no finger can: the gauges are taken as sent (--judge-throws off).
start_server() {
  local log=$work/server-$RANDOM.log
  : >"$log"
  ${SERVER_WRAPPER:-} "${SERVER:-$build/server/darts_server}" --port 0 --max-open-matches 100000 --max-connections-per-address 100000 \
    --max-connections 100000 --rate 100 --judge-throws off "$@" >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    port=$(sed -nE 's/^listening on [0-9.]+:([0-9]+).*/\1/p' "$log" || true)
    [ -n "$port" ] && return
    sleep 0.1
  done
  echo "the server did not start" >&2
  exit 1
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
if [ -n "${FILES:-}" ]; then
  for n in "${counts[@]}"; do
    start_server --state "$work/files-$n"
    printf 'files, 1 process,    load %s: ' "$(load)"
    "$build/server/online_load" --port "$port" --matches "$n" --seconds "$seconds" --interval "$interval" --pid "$pid"
    kill "$pid"
  done
fi

for n in "${counts[@]}"; do
  for p in "${processes[@]}"; do
    # A fresh Redis for each run, so that one run's matches do not weigh on the next.
    redis_port=$((20000 + RANDOM % 20000))
    redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no >"$work/redis.log" 2>&1 &
    redis_pid=$!
    pids+=("$redis_pid")
    sleep 0.5
    ports=()
    server_pids=()
    for _ in $(seq "$p"); do
      start_server --redis "redis://127.0.0.1:$redis_port"
      ports+=(--port "$port")
      server_pids+=(--pid "$pid")
    done
    printf 'Redis, %d process(es), load %s: ' "$p" "$(load)"
    "$build/server/online_load" "${ports[@]}" --matches "$n" --seconds "$seconds" --interval "$interval" \
      "${server_pids[@]}" --redis-pid "$redis_pid"
    # The servers first, then their Redis (so that no server is left talking to a Redis gone).
    for sp in "${server_pids[@]}"; do [ "$sp" = --pid ] || { kill "$sp"; wait "$sp" 2>/dev/null || true; }; done
    kill "$redis_pid"
    wait "$redis_pid" 2>/dev/null || true
    pids=()
  done
done
