#!/usr/bin/env bash
# Idle and busy connections side by side (SQLite): sign-ins by 32 busy clients alone, then beside
# 10,000 idle keep-alive connections held open, then 256 busy clients; the server's memory with the
# idle ones held.
#
#   bash bench/server/idle.sh [IDLE] [DURATION]     (defaults: 10000 10s)
#   BLOOMREAP_SERVER=PATH measures another build of the server (side by side with an older one).
#
# The idle connections may stay open for the run: keep_alive_timeout_seconds 600 and room for them
# in max_connections (both in the configuration, see server/README.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/server"
idle=${1:-10000}
duration=${2:-10s}
bin="${BLOOMREAP_SERVER:-$root/build/server/bloomreap-server}"
[ -x "$bin" ] || { echo "build bloomreap-server first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
work=$(mktemp -d /tmp/bloomreap-idle.XXXXXX)
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null || true
  if [ -f "$work/pids" ]; then while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/pids"; fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/lib.sh"
ulimit -n "$(ulimit -Hn)"

cat >"$work/idle.json" <<JSON
{"server": {"keep_alive_timeout_seconds": 600, "max_connections": $((idle + 1000))}}
JSON
start_server idle "sqlite:$work/data-idle/bloomreap.sqlite3" "$work/idle.json" --log off
path="/${base#http://*/}"
hostport=${base#http://}; hostport=${hostport%%/*}
register_accounts "$base" 1000 "$work/accounts"
export BENCH_DIR="$here" BENCH_PATH="$path" BENCH_ACCOUNTS="$work/accounts"
rss() { awk '/VmRSS/ {print int($2 / 1024) " MB"}' "/proc/$server_pid/status"; }
signins() {  # LABEL CONNECTIONS
  wrk -t 8 -c "$2" -d "$duration" -s "$here/init.lua" "$base" | grep RESULT | sed "s/^RESULT init/RESULT $1/"
}
echo "LOAD $(uptime | sed 's/.*load average/load average/') on $(nproc) CPUs"
echo "RSS before: $(rss)"
signins busy-32-alone 32
python3 "$here/hold_idle.py" "${hostport%:*}" "${hostport#*:}" "${path}health" "$idle" "$work/idle-status" &
holder=$!
for _ in $(seq 600); do grep -q "^answered $idle " "$work/idle-status" 2>/dev/null && break; sleep 0.1; done
echo "IDLE $(cat "$work/idle-status" 2>/dev/null); RSS $(rss)"
signins "busy-32-beside-$idle-idle" 32
echo "IDLE $(cat "$work/idle-status") after the run; RSS $(rss)"
signins "busy-256-beside-$idle-idle" 256
echo "IDLE $(cat "$work/idle-status") after the run"
kill "$holder"; wait "$holder" 2>/dev/null || true; holder=""
signins busy-256-alone 256
echo "LOAD $(uptime | sed 's/.*load average/load average/')"
stop_server "$server_pid"
