#!/usr/bin/env bash
# What this machine's loopback gives at all, beside what the server gives: the same sign-in load
# (wrk, init.lua, the client's bodies) against nginx answering every request with one fixed copy
# of a real sign-in reply (no parsing, no database), then against bloomreap-server on SQLite,
# alternating, ROUNDS times each. The ratio of the medians tells how much of the machine the
# server's sign-ins reach; on a machine shared with other work only such alternating runs compare.
#
#   bash bench/server/ceiling.sh [ROUNDS] [DURATION] [CONNECTIONS]   (defaults: 3 5s 32)
#   BLOOMREAP_SERVER=PATH measures another build of the server.
#
# nginx runs one worker per loop thread of the server (one per core, at most 8). Prints one RESULT
# line per run, a CEILING line with both medians, and the disk's own fsync (FSYNC) for the spends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/server"
rounds=${1:-3}
duration=${2:-5s}
conns=${3:-32}
bin="${BLOOMREAP_SERVER:-$root/build/server/bloomreap-server}"
probe="$root/build/bench/server/fsync_probe"
[ -x "$bin" ] && [ -x "$probe" ] || { echo "build bloomreap-server and fsync_probe first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "nginx is missing (apt-get install nginx)" >&2; exit 1; }

work=$(mktemp -d /tmp/bloomreap-ceiling.XXXXXX)
chmod 755 "$work"  # nginx's workers run as an unprivileged user when started as root
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill -QUIT "$nginx_pid" 2>/dev/null || true; fi
  if [ -f "$work/pids" ]; then while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/pids"; fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/lib.sh"

echo '{"account": {"starting_hearts": 10000000}}' >"$work/bench.json"
start_server sqlite "sqlite:$work/data-sqlite/bloomreap.sqlite3" "$work/bench.json"
path="/${base#http://*/}"
register_accounts "$base" 1000 "$work/accounts"

# One real sign-in reply, which nginx then sends to every request.
read -r uid token <"$work/accounts"
reply=$(curl -s -F "token=$token" -F "uid=$uid" -F app_ver=1 -F platform=Android -F "model=Pixel 7" \
  -F platform_ver=14 -F device_id=bench-device "${base}user/init.php")
case "$reply" in
  *'"result":true'*) ;;
  *) echo "sign-in failed: $reply" >&2; exit 1 ;;
esac
# Within nginx's single quotes a quote, a backslash or a dollar sign would change the reply.
case "$reply" in *[\'\\\$]*) echo "the reply holds a character nginx would read: $reply" >&2; exit 1 ;; esac

workers=$(nproc)
[ "$workers" -gt 8 ] && workers=8
nginx_port=$((20000 + RANDOM % 40000))
nginx_conf_head "$workers" >"$work/nginx.conf"
cat >>"$work/nginx.conf" <<CONF
  server {
    listen 127.0.0.1:$nginx_port;
    location / { default_type application/json; return 200 '$reply'; }
  }
}
CONF
"$nginx_bin" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' 2>"$work/nginx-stderr" &
nginx_pid=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && break; sleep 0.05; done

export BENCH_DIR="$here" BENCH_PATH="$path" BENCH_ACCOUNTS="$work/accounts"
echo "LOAD $(uptime | sed 's/.*load average/load average/') on $(nproc) CPUs; nginx workers $workers"
: >"$work/rps-nginx"
: >"$work/rps-server"
for _ in $(seq "$rounds"); do
  for who in nginx server; do
    target=$base
    [ "$who" = nginx ] && target="http://127.0.0.1:$nginx_port$path"
    line=$(load_wrk -t 8 -c "$conns" -d "$duration" -s "$here/init.lua" "$target" | grep RESULT)
    echo "$line" | sed "s/^RESULT init/RESULT init-$who/"
    echo "$line" | sed -nE 's/.* rps=([0-9]+).*/\1/p' >>"$work/rps-$who"
  done
done
median() { sort -n "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
n=$(median "$work/rps-nginx")
s=$(median "$work/rps-server")
echo "CEILING sign-ins/s: nginx with a fixed reply $n, bloomreap-server $s ($(awk -v s="$s" -v n="$n" 'BEGIN {printf "%.0f", 100 * s / n}') %)"
echo "LOAD $(uptime | sed 's/.*load average/load average/')"
"$probe" "$work" 1000
