#!/usr/bin/env bash
# A fleet on one machine: a throw-away PostgreSQL cluster, bloomreap-server processes on it and nginx
# in front as the load balancer. For 1, 2 … N processes in turn: sign-ins and durable spends with
# wrk through nginx; then the N processes once more, one of them killed with SIGKILL half-way through
# the spends; then the ledger checked over all of it.
#
#   bash bench/server/fleet.sh [PROCESSES] [DURATION] [CONNECTIONS]    (defaults: 3 10s 64)
#   (CONNECTIONS: the spenders; sign-ins use FLEET_SIGNIN_CONNECTIONS, default 240, split evenly
#   over the processes when each gets its own wrk)
#   bash bench/server/fleet.sh --smoke     two processes, a few requests with curl, the ledger
#
# Every part runs on cores of its own (taskset), so that 1, 2 and 3 processes are compared fairly on
# one machine: PostgreSQL, nginx, wrk and each server process (FLEET_SERVER_CORES each, default 2)
# get disjoint cores; see the CORES line. Without enough cores nothing is pinned (a NOTE says so).
# The other work on a shared machine still runs on those cores: read each figure with its LOAD line.
#
# The servers trust X-Forwarded-For from nginx (127.0.0.1) only, and print the base address of
# nginx in their pages (server.public_base_url). Prints RESULT lines (requests/s, p50, p99) as
# run.sh does, a RATIO line per fleet size, and a LEDGER line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/server"
smoke=false
if [ "${1:-}" = "--smoke" ]; then smoke=true; shift; set -- 2 0 0; fi
processes=${1:-3}
duration=${2:-10s}
conns=${3:-64}
bin="${BLOOMREAP_SERVER:-$root/build/server/bloomreap-server}"
[ -x "$bin" ] || { echo "build bloomreap-server first (cmake --build build --target bloomreap-server)" >&2; exit 1; }
# Without nginx or PostgreSQL the smoke run is skipped (77, as CTest's SKIP_RETURN_CODE), not failed.
missing=1
$smoke && missing=77
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "nginx is missing (apt-get install nginx)" >&2; exit $missing; }
ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || { echo "PostgreSQL is missing (apt-get install postgresql)" >&2; exit $missing; }
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 1; }
$smoke || command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }

work=$(mktemp -d /tmp/bloomreap-fleet.XXXXXX)
chmod 755 "$work"  # nginx's workers run as an unprivileged user when started as root
pg_dir=""
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill -QUIT "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  if [ -f "$work/pids" ]; then
    while read -r pid; do kill -TERM "$pid" 2>/dev/null || true; done <"$work/pids"
    while read -r pid; do wait "$pid" 2>/dev/null || true; done <"$work/pids"
  fi
  if [ -n "$pg_dir" ]; then bash "$here/pg_cluster.sh" stop "$pg_dir" || true; rm -rf "$pg_dir"; fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/lib.sh"

# Disjoint cores: PostgreSQL 3, nginx 2, wrk 3, then FLEET_SERVER_CORES per server process.
per_server=${FLEET_SERVER_CORES:-2}
pg_cpus="" nginx_cpus="" load_cpus=""
server_cpu_list=()
if ! $smoke && [ $((8 + per_server * processes)) -le "$(nproc)" ] && command -v taskset >/dev/null; then
  pg_cpus="0-2" nginx_cpus="3-4" load_cpus="5-7"
  for i in $(seq "$processes"); do
    first=$((8 + per_server * (i - 1)))
    server_cpu_list+=("$first-$((first + per_server - 1))")
  done
  echo "CORES postgres $pg_cpus, nginx $nginx_cpus, wrk $load_cpus, servers ${server_cpu_list[*]}"
elif ! $smoke; then
  echo "NOTE not pinned: $((8 + per_server * processes)) cores needed, $(nproc) here"
fi
export BENCH_LOAD_CPUS="$load_cpus"

# A port nobody listens on now (nginx is started again on another should it be taken meanwhile).
free_port() {
  local p
  while true; do
    p=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}

pg_dir=$(mktemp -d /tmp/bloomreap-fleet-pg.XXXXXX)
db=$(PG_CPUS="$pg_cpus" bash "$here/pg_cluster.sh" start "$pg_dir" "$(free_port)")
lb_port=$(free_port)
lb_base="http://127.0.0.1:$lb_port/side/bloomreap/"
cat >"$work/fleet.json" <<JSON
{"account": {"starting_hearts": 10000000},
 "server": {"trusted_proxies": ["127.0.0.1"], "public_base_url": "$lb_base", "db_pool_size": 32}}
JSON

# start_fleet N: N servers, one after another (the first creates the schema; the rest find it),
# each on its own cores; sets pids and upstreams.
start_fleet() {
  upstreams=""
  pids=()
  for i in $(seq "$1"); do
    server_cpus=${server_cpu_list[$((i - 1))]:-} start_server "s$i" "$db" "$work/fleet.json"
    pids+=("$server_pid")
    hostport=${base#http://}
    upstreams+="    server ${hostport%%/*};"$'\n'
    echo "SERVER s$i $base pid $server_pid${server_cpu_list[$((i - 1))]:+ on cores ${server_cpu_list[$((i - 1))]}}"
  done
}
# stop_fleet: nginx, then every server (each must exit 0).
stop_fleet() {
  kill -QUIT "$nginx_pid"; wait "$nginx_pid" || true; nginx_pid=""
  for pid in "${pids[@]}"; do stop_server "$pid"; done
  : >"$work/pids"
}
# One nginx worker in the smoke run, so that its round robin reaches every process for certain.
nginx_workers=4
$smoke && nginx_workers=1
start_nginx() {
  nginx_conf_head "$nginx_workers" >"$work/nginx.conf"
  cat >>"$work/nginx.conf" <<CONF
  client_max_body_size 64k;
  upstream bloomreap {
$upstreams
    keepalive 256;
  }
  server {
    listen 127.0.0.1:$lb_port;
    location / {
      proxy_pass http://bloomreap;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$host;
      proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;
    }
  }
}
CONF
  if [ -n "$nginx_cpus" ]; then
    taskset -c "$nginx_cpus" "$nginx_bin" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' 2>"$work/nginx-stderr.log" &
  else
    "$nginx_bin" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' 2>"$work/nginx-stderr.log" &
  fi
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -sf "${lb_base}health" >/dev/null 2>&1 && return 0
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.05
  done
  return 1
}
# start_balancer: nginx in front of the current fleet. The port was free a moment ago; should
# another program have taken it since, try another (the servers' public_base_url names the first).
start_balancer() {
  for attempt in 1 2 3; do
    start_nginx && break
    cat "$work/nginx-stderr.log" "$work/nginx-error.log" >&2 2>/dev/null || true
    kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""
    [ "$attempt" -eq 3 ] && { echo "nginx did not start" >&2; exit 1; }
    lb_port=$(free_port)
    lb_base="http://127.0.0.1:$lb_port/side/bloomreap/"
  done
  echo "NGINX $lb_base in front of ${#pids[@]} processes on $db"
}

if $smoke; then
  start_fleet "$processes"
  start_balancer
  # Every process takes part: sign up and spend through nginx, check the ledger and the log.
  register_accounts "$lb_base" 8 "$work/accounts"
  while read -r uid token; do
    deal=$(curl -s -F token="$token" -F uid="$uid" -F product_id=2 "${lb_base}item/get_item.php" |
      sed -nE 's/.*"deal_token":"([0-9a-f]{32})".*/\1/p')
    tx=$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')
    curl -s -F token="$token" -F uid="$uid" -F product_id=-1 -F transaction_id="$tx" -F deal_token="$deal" \
      "${lb_base}item/consume_unmanaged.php" | grep -q '"result":"success"' || { echo "spend failed" >&2; exit 1; }
  done <"$work/accounts"
  stop_fleet
  check_ledger s1 "$db" "RESULT consume_unmanaged success=8" 0
  # nginx spread the requests: every process answered some, naming the client behind nginx.
  served=0
  for i in $(seq "$processes"); do grep -q "POST .* 200 .* from=" "$work/data-s$i/server.log" && served=$((served + 1)); done
  [ "$served" -eq "$processes" ] || { echo "only $served of $processes processes were reached" >&2; exit 1; }
  echo "SMOKE ok: 8 accounts spent through nginx, all $processes processes served, ledger exact"
  exit 0
fi

export BENCH_DIR="$here"
# CPU time (clock ticks) of the servers and of PostgreSQL's processes, one "pid ticks" line each: the
# CPU line after each run says which side was busy (in cores: CPU seconds over the run's seconds).
cpu_snapshot() {
  local postmaster p
  postmaster=$(head -1 "$pg_dir/data/postmaster.pid" 2>/dev/null || true)
  for p in "${pids[@]}"; do
    [ -r "/proc/$p/stat" ] && echo "$p $(awk '{print $14 + $15}' "/proc/$p/stat") servers"
  done
  for p in $postmaster $(pgrep -P "$postmaster"); do
    [ -r "/proc/$p/stat" ] && echo "$p $(awk '{print $14 + $15}' "/proc/$p/stat") postgres"
  done
  for p in $(pgrep -P "$nginx_pid"); do
    [ -r "/proc/$p/stat" ] && echo "$p $(awk '{print $14 + $15}' "/proc/$p/stat") nginx"
  done
}
cpu_report() {  # LABEL BEFORE AFTER SECONDS
  awk -v label="$1" -v secs="$4" -v hz="$(getconf CLK_TCK)" '
    NR == FNR { before[$1] = $2; next }
    { used[$3] += $2 - before[$1] }
    END { printf "CPU %s: servers %.2f cores, postgres %.2f cores, nginx %.2f cores\n", label,
          used["servers"] / hz / secs, used["postgres"] / hz / secs, used["nginx"] / hz / secs }' \
    "$2" "$3"
}
measure() {  # LABEL SCRIPT ACCOUNTS THREADS CONNECTIONS: wrk through nginx, with the CPU each side used
  local label=$1 script=$2 accounts=$3 threads=$4 connections=$5
  cpu_snapshot >"$work/cpu-before"
  local start=$SECONDS
  BENCH_ACCOUNTS="$accounts" BENCH_PATH="/${lb_base#http://*/}" load_wrk -t "$threads" -c "$connections" -d "$duration" \
    -s "$here/$script" "$lb_base" | grep RESULT | sed "s/^RESULT /RESULT $label /"
  cpu_snapshot >"$work/cpu-after"
  cpu_report "$label" "$work/cpu-before" "$work/cpu-after" $((SECONDS - start)) >&2
}
# direct LABEL SCRIPT ACCOUNTS CONNECTIONS: one wrk per server process at once, straight to it
# (each with its share of the connections), summed: what the processes serve with the balancer
# out of the way (one nginx on two cores cannot carry three processes' sign-ins).
direct() {
  local label=$1 script=$2 accounts=$3 total=$4 i
  local each=$((total / ${#pids[@]}))
  for i in $(seq "${#pids[@]}"); do
    local target
    target=$(head -1 "$work/stdout-s$i")
    BENCH_ACCOUNTS="$accounts" BENCH_PATH="/${target#http://*/}" load_wrk -t 1 -c "$each" -d "$duration" \
      -s "$here/$script" "$target" | grep RESULT >"$work/direct-$i" &
  done
  wait $(jobs -p)
  cat "$work"/direct-* | awk -v label="$label" '
    { for (f = 1; f <= NF; ++f) { split($f, kv, "="); v[kv[1]] = kv[2] }
      rps += v["rps"]; req += v["requests"]; err += v["errors"]; if (v["p99_ms"] > p99) p99 = v["p99_ms"]
      p50 += v["p50_ms"] / 1; n += 1 }
    END { printf "RESULT %s requests=%d rps=%.0f p50_ms=%.3f p99_ms=%.3f errors=%d (%d processes, p50 their mean, p99 the worst)\n",
          label, req, rps, p50 / n, p99, err, n }'
  rm -f "$work"/direct-*
}
rate() { echo "$1" | sed -nE 's/.* rps=([0-9.]+) .*/\1/p'; }
ratio() { awk -v f="$1" -v o="$2" -v n="$3" 'BEGIN { printf "%.2f (%.2f of %d x one)", f / o, f / o / n, n }'; }

# The same load for each fleet size, through nginx every time; spends with fresh accounts each run,
# so that each starts from a fresh deal token. Sign-ins cycle through 1000 accounts.
wrk_threads=$(( $(echo "${load_cpus:-0-7}" | awk -F- '{print $2 - $1 + 1}') ))
signin_conns=${FLEET_SIGNIN_CONNECTIONS:-240}
all_spends=""
one_signin="" one_spend=""
for n in $(seq "$processes"); do
  start_fleet "$n"
  start_balancer
  [ -s "$work/signers" ] || register_accounts "$lb_base" 1000 "$work/signers"
  register_accounts "$lb_base" "$conns" "$work/spenders-$n"
  echo "LOAD $(uptime | sed 's/.*load average/load average/') on $(nproc) CPUs"
  signin=$(direct "fleet-$n init-direct" init.lua "$work/signers" "$signin_conns")
  echo "$signin"
  measure "fleet-$n init-through-nginx" init.lua "$work/signers" "$wrk_threads" "$signin_conns"
  spend=$(measure "fleet-$n consume" consume.lua "$work/spenders-$n" "$conns" "$conns")
  echo "$spend"
  all_spends+="$spend"$'\n'
  echo "LOAD $(uptime | sed 's/.*load average/load average/')"
  stop_fleet
  if [ "$n" -eq 1 ]; then
    one_signin=$(rate "$signin") one_spend=$(rate "$spend")
  else
    echo "RATIO fleet-$n/fleet-1: sign-ins $(ratio "$(rate "$signin")" "$one_signin" "$n")," \
      "spends $(ratio "$(rate "$spend")" "$one_spend" "$n")"
  fi
done
# The whole fleet once more, and one process killed with SIGKILL half-way through the spends: nginx
# sends the rest to the others; the replies lost with it are spends the game's journal settles (at
# most one in flight per connection), and the ledger must still add up.
killed=0
if [ "$processes" -ge 2 ]; then
  start_fleet "$processes"
  start_balancer
  register_accounts "$lb_base" "$conns" "$work/spenders-kill"
  victim=${pids[$((${#pids[@]} - 1))]}
  half=$(echo "$duration" | awk '/m$/ { print $1 * 30; next } { print ($1 + 0) / 2 }')
  (sleep "$half"; kill -KILL "$victim") &
  killer=$!
  spend=$(measure "fleet-$processes consume-kill" consume.lua "$work/spenders-kill" "$conns" "$conns")
  wait "$killer" || true
  wait "$victim" 2>/dev/null || true
  echo "KILL server pid $victim killed with SIGKILL after ${half}s of the spends"
  echo "$spend"
  all_spends+="$spend"$'\n'
  killed=1
  unset 'pids[${#pids[@]}-1]'
  stop_fleet
fi
# Up to one reply in flight per connection at the end of each run, and with the killed process up to
# one more per connection.
check_ledger s1 "$db" "$all_spends" $(((processes + 2 * killed) * conns))
