#!/usr/bin/env bash
# Serves the browser build: builds the server and the page, starts bloomreap-server on every
# interface (a phone on the same network can play too) and prints the addresses to open. Runs until
# Ctrl-C. BLOOMREAP_WEB_PORT chooses the port (default 8080; 0 picks a free one). The server's SQLite
# file and log are in $XDG_DATA_HOME/bloomreap/web-server/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bash "$root/scripts/build.sh"
bash "$root/scripts/web/build.sh"
dir="${XDG_DATA_HOME:-$HOME/.local/share}/bloomreap/web-server"
mkdir -p "$dir"
server="$root/build/server/bloomreap-server"
"$server" --host 0.0.0.0 --port "${BLOOMREAP_WEB_PORT:-8080}" --data "$dir" --play "$root/build/web/play" \
  2>> "$dir/server.log" | {
  read -r base
  port="${base#http://127.0.0.1:}"
  port="${port%%/*}"
  echo "play: open http://127.0.0.1:$port/play/"
  for address in $(hostname -I 2>/dev/null); do
    case "$address" in *:*) ;; *) echo "play: from another device on this network: http://$address:$port/play/" ;; esac
  done
  echo "play: Ctrl-C stops the server (its log: $dir/server.log)"
  cat > /dev/null
}
