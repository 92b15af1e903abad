#!/usr/bin/env bash
# Load test of bloomreap-server over loopback with wrk: init, get_item and durable
# consume_unmanaged, then the ledger check.
#
#   bash bench/server/run.sh [sqlite|postgresql|both] [DURATION] [CONNECTIONS]
#   (defaults: sqlite 10s 32)
#   BLOOMREAP_SERVER=PATH measures another build of the server (side by side with an older one).
#   BENCH_SERVER_CPUS=0-7 BENCH_LOAD_CPUS=8-13 pins the server and wrk to disjoint cores (taskset).
#   BENCH_ONLY=consume (or init, get_item, a list with commas) runs only those endpoints.
#
# Prints one RESULT line per endpoint (requests/s, p50, p99) and the ledger check. A spend counts
# only when durable: SQLite runs in the default pipelined mode (group commit, a syncer thread
# fdatasyncs the WAL, every reply after the fsync that covers its batch); PostgreSQL with fsync and
# synchronous_commit on. The STORE line splits a spend's time: queued, in its batch, waiting for fsync.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/server"
backend=${1:-sqlite}
duration=${2:-10s}
conns=${3:-32}
bin="${BLOOMREAP_SERVER:-$root/build/server/bloomreap-server}"
probe="$root/build/bench/server/fsync_probe"
if [ ! -x "$bin" ] || [ ! -x "$probe" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" --target bloomreap-server fsync_probe
fi
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 1; }

work=$(mktemp -d /tmp/bloomreap-bench.XXXXXX)
server_pid=""
pg_dir=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  if [ -n "$pg_dir" ]; then bash "$here/pg_cluster.sh" stop "$pg_dir" || true; rm -rf "$pg_dir"; fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/lib.sh"

# Enough hearts for every spend of the run; everything else is the shipped default.
cat >"$work/bench.json" <<JSON
{"account": {"starting_hearts": 10000000}${BENCH_SERVER_CONFIG:+, $BENCH_SERVER_CONFIG}}
JSON

run_backend() {
  local name=$1 db=$2
  local data="$work/data-$name"
  start_server "$name" "$db" "$work/bench.json"
  local path="/${base#http://*/}"
  echo "== $name: $db  base $base  ($conns connections, $duration per endpoint)"
  echo "LOAD $(uptime | sed 's/.*load average/load average/') on $(nproc) CPUs"
  register_accounts "$base" 1000 "$work/accounts-$name"
  register_accounts "$base" "$conns" "$work/spenders-$name"

  export BENCH_DIR="$here" BENCH_PATH="$path"
  local only=",${BENCH_ONLY:-init,get_item,consume},"
  if [[ $only == *,init,* ]]; then
    BENCH_ACCOUNTS="$work/accounts-$name" load_wrk -t 8 -c "$conns" -d "$duration" -s "$here/init.lua" "$base" | grep RESULT
  fi
  if [[ $only == *,get_item,* ]]; then
    BENCH_ACCOUNTS="$work/accounts-$name" load_wrk -t 8 -c "$conns" -d "$duration" -s "$here/get_item.lua" "$base" | grep RESULT
  fi
  # The disk's own fsync latency right before the spends: the floor under their tail.
  "$probe" "$data" 1000 || true
  local spend_out=""
  [[ $only == *,consume,* ]] && spend_out=$(BENCH_ACCOUNTS="$work/spenders-$name" load_wrk -t "$conns" -c "$conns" -d "$duration" \
    -s "$here/consume.lua" "$base" | grep RESULT)
  echo "$spend_out"

  stop_server "$server_pid"
  server_pid=""
  grep -h "sqlite writer" "$data/server.log" | sed 's/^[^ ]* /STORE /' || true
  grep -h "time per request" "$data/server.log" | sed 's/^[^ ]* /TIMES /' || true
  echo "LOAD $(uptime | sed 's/.*load average/load average/')"
  check_ledger "$name" "$db" "$spend_out" "$conns"
}

case "$backend" in
  sqlite | both) run_backend sqlite "sqlite:$work/data-sqlite/bloomreap.sqlite3" ;;
esac
case "$backend" in
  postgresql | both)
    pg_dir=$(mktemp -d /tmp/bloomreap-bench-pg.XXXXXX)  # outside $work: the postgres user must reach it
    url=$(bash "$here/pg_cluster.sh" start "$pg_dir" 55433)
    run_backend postgresql "$url"
    ;;
esac
