#!/usr/bin/env bash
# The server's memory with connections stopped part-way through a request: N connections in a
# header, in a small body, and trying a large body (the budget of bodies in flight refuses most).
#
#   bash bench/server/memory.sh [N]     (default 9000; the cap, max_connections, is raised above it)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/server"
n=${1:-9000}
bin="${BLOOMREAP_SERVER:-$root/build/server/bloomreap-server}"
[ -x "$bin" ] || { echo "build bloomreap-server first" >&2; exit 1; }
work=$(mktemp -d /tmp/bloomreap-memory.XXXXXX)
cleanup() {
  if [ -f "$work/pids" ]; then while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/pids"; fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/lib.sh"
ulimit -n "$(ulimit -Hn)"
cat >"$work/memory.json" <<JSON
{"server": {"header_timeout_seconds": 120, "body_timeout_seconds": 120, "max_connections": $((n + 1000))}}
JSON
rss() { awk '/VmRSS/ {print $2}' "/proc/$server_pid/status"; }
for kind in header small large; do
  start_server "$kind" "sqlite:$work/data-$kind/bloomreap.sqlite3" "$work/memory.json" --log off
  hostport=${base#http://}; hostport=${hostport%%/*}
  before=$(rss)
  python3 "$here/hold_partial.py" "${hostport%:*}" "${hostport#*:}" "/${base#http://*/}" "$n" "$kind" 3 >"$work/held" &
  holder=$!
  for _ in $(seq 600); do [ -s "$work/held" ] && break; sleep 0.1; done
  sleep 1
  after=$(rss)
  echo "MEMORY $kind: $(cat "$work/held"); server $((after / 1024)) MB ($(( (after - before) / n )) kB a connection over $((before / 1024)) MB at start)"
  wait "$holder" || true
  stop_server "$server_pid"
done
