#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for benchmarks and manual runs.
#   pg_cluster.sh start DIR PORT   prints the connection URL (unix socket in DIR, trust auth)
#   pg_cluster.sh stop DIR
# PG_CPUS=0-2 runs the cluster on those cores only (taskset; every backend inherits it).
# As root, the cluster runs as the `postgres` user (runuser), since PostgreSQL refuses to run as root.
set -euo pipefail
cmd=${1:?start|stop}; dir=${2:?directory}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bindir/initdb" ] || { echo "no PostgreSQL binaries under /usr/lib/postgresql" >&2; exit 1; }
pin=()
[ -n "${PG_CPUS:-}" ] && pin=(taskset -c "$PG_CPUS")
as_pg() { if [ "$(id -u)" -eq 0 ]; then "${pin[@]}" runuser -u postgres -- "$@"; else "${pin[@]}" "$@"; fi; }
case "$cmd" in
  start)
    port=${3:-55433}
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_pg "$bindir/initdb" -D "$dir/data" -A trust -U postgres >"$dir/initdb.log" 2>&1 ||
      { echo "initdb failed:" >&2; cat "$dir/initdb.log" >&2; exit 1; }
    # Durable commits (fsync, synchronous_commit on: the defaults), sized for the benchmark's connections.
    as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -w \
      -o "-p $port -k $dir -c listen_addresses='' -c max_connections=300 -c shared_buffers=256MB" start >/dev/null
    echo "postgresql:///postgres?host=$dir&port=$port&user=postgres"
    ;;
  stop)
    as_pg "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    ;;
  *) echo "usage: $0 start DIR [PORT] | stop DIR" >&2; exit 2 ;;
esac
