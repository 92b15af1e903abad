# Shared pieces of the load scripts (run.sh, fleet.sh): sourced, not run.
# Expects $work (a private temporary folder), $bin (the server binary) and $here (this folder).
#
# Pinning: BENCH_SERVER_CPUS (e.g. 0-5) runs the server on those cores, BENCH_LOAD_CPUS (e.g. 6-11)
# the load generator on those, with taskset; unset, both run anywhere.

# load_wrk ARGS...: wrk on the load generator's cores.
load_wrk() {
  if [ -n "${BENCH_LOAD_CPUS:-}" ]; then taskset -c "$BENCH_LOAD_CPUS" wrk "$@"; else wrk "$@"; fi
}

# start_server NAME DB CONFIG [ARGS...]: starts a server on a free port (on the cores of
# $server_cpus, else of BENCH_SERVER_CPUS); sets server_pid and base. Every pid started is appended
# to $work/pids, so that the caller's cleanup can stop them all.
start_server() {
  local name=$1 db=$2 config=$3
  shift 3
  local data="$work/data-$name"
  local cpus=${server_cpus:-${BENCH_SERVER_CPUS:-}}
  # Started straight (taskset execs it), so that $! is the server itself, not a subshell.
  if [ -n "$cpus" ]; then
    taskset -c "$cpus" "$bin" --port 0 --data "$data" --db "$db" --config "$config" "$@" \
      >"$work/stdout-$name" 2>"$work/stderr-$name" &
  else
    "$bin" --port 0 --data "$data" --db "$db" --config "$config" "$@" >"$work/stdout-$name" 2>"$work/stderr-$name" &
  fi
  server_pid=$!
  echo "$server_pid" >>"$work/pids"
  for _ in $(seq 200); do [ -s "$work/stdout-$name" ] && break; sleep 0.05; done
  base=$(head -1 "$work/stdout-$name")
  [ -n "$base" ] || { cat "$work/stderr-$name" >&2; exit 1; }
}

# stop_server PID: SIGTERM and wait; fails unless it exits 0.
stop_server() {
  kill -TERM "$1"
  wait "$1" || { echo "server $1 did not exit cleanly (status $?)" >&2; cat "$work"/stderr-* >&2; exit 1; }
}

# register_accounts BASE COUNT FILE: registers COUNT accounts, writes "uid token" lines to FILE.
register_accounts() {
  local base=$1 n=$2 out=$3
  local dir
  dir=$(mktemp -d "$work/register.XXXXXX")
  # One reply file per request: parallel writers to one pipe would interleave their replies.
  seq "$n" | xargs -P 16 -I{} curl -s -o "$dir/{}.json" -F app_ver=1 -F platform=Android -F model=bench \
    -F platform_ver=14 "${base}user/register.php"
  for f in "$dir"/*.json; do cat "$f"; echo; done |
    sed -nE 's/.*"token":"([0-9a-f]{64})".*"uid":([0-9]+).*/\2 \1/p' >"$out"
  rm -rf "$dir"
  [ "$(grep -cE '^[0-9]+ [0-9a-f]{64}$' "$out")" -eq "$n" ] || { echo "registration failed" >&2; exit 1; }
}

# check_ledger NAME DB SPEND_RESULT_LINE CONNECTIONS: the ledger adds up, and every success reply
# counted by wrk is an applied spend (plus at most one reply in flight per connection at the stop).
check_ledger() {
  local name=$1 db=$2 spend_out=$3 conns=$4
  local ledger applied success ok
  ledger=$("$bin" admin check-ledger --data "$work/data-$name" --db "$db")
  applied=$(echo "$ledger" | sed -nE 's/.*"spends_applied": ([0-9]+).*/\1/p')
  success=$(echo "$spend_out" | sed -nE 's/.* success=([0-9]+).*/\1/p' | awk '{s += $1} END {print s + 0}')
  ok=$(echo "$ledger" | sed -nE 's/.*"ok": (true|false).*/\1/p')
  echo "LEDGER $name ok=$ok spends_applied=$applied success_replies=$success" \
    "hearts_held=$(echo "$ledger" | sed -nE 's/.*"hearts_held": ([0-9]+).*/\1/p')" \
    "hearts_credited=$(echo "$ledger" | sed -nE 's/.*"hearts_credited": ([0-9]+).*/\1/p')"
  # Replies still in flight when wrk stops are applied but not counted by wrk (at most one per
  # connection): to the client they are lost replies, which the game's journal settles by restore.
  local inflight=$((applied - success))
  echo "LEDGER $name in_flight_at_stop=$inflight (allowed 0..$conns)"
  if [ "$ok" != "true" ] || [ "$inflight" -lt 0 ] || [ "$inflight" -gt "$conns" ]; then
    echo "$ledger" >&2
    echo "LEDGER CHECK FAILED" >&2
    exit 1
  fi
}

# nginx_conf_head WORKERS: the first part of an nginx configuration that keeps everything in $work
# (pid, logs, temporary files) and runs its workers as nobody when started as root; the caller
# writes its own server blocks after it and closes the http block.
nginx_conf_head() {
  [ "$(id -u)" -eq 0 ] && echo "user nobody nogroup;"
  cat <<CONF
worker_processes $1;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $work/nginx-body;
  proxy_temp_path $work/nginx-proxy;
  fastcgi_temp_path $work/nginx-fastcgi;
  uwsgi_temp_path $work/nginx-uwsgi;
  scgi_temp_path $work/nginx-scgi;
CONF
}
