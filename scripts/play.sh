#!/usr/bin/env bash
# Plays the game: installs what is missing, builds, makes sure a game server answers, opens the window.
# The game talks to $BLOOMREAP_SERVER when set; otherwise to the last local server address, and when
# nothing answers there it starts bloomreap-server with its SQLite file in the player's data folder
# (stopped again when the game window closes).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"

data="${XDG_DATA_HOME:-$HOME/.local/share}/bloomreap"
mkdir -p "$data/server"
address_file="$data/server/address"
url="${BLOOMREAP_SERVER:-}"
[ -z "$url" ] && [ -f "$address_file" ] && url="$(cat "$address_file")"

# Any HTTP answer counts; "000" means nothing listens there.
answers() {
  [ -n "$1" ] || return 1
  local code
  code="$(curl -s -o /dev/null -m 3 -w '%{http_code}' -X POST "$1user/init.php" || true)"
  [ -n "$code" ] && [ "$code" != "000" ]
}

server_pid=""
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; true; }
trap stop_server EXIT

if ! answers "$url"; then
  server="$root/build/server/bloomreap-server"
  if [ ! -x "$server" ]; then
    echo "play: no game server answers at ${url:-(none)} and $server is not built" >&2
    exit 1
  fi
  log="$data/server/server.log"
  : > "$log"
  "$server" --port 0 --data "$data/server" > "$log" 2>&1 &
  server_pid=$!
  # The server's first line is its base address.
  for _ in $(seq 100); do
    url="$(head -n 1 "$log" 2>/dev/null || true)"
    case "$url" in http*side/bloomreap/) break ;; esac
    kill -0 "$server_pid" 2>/dev/null || { echo "play: bloomreap-server stopped:" >&2; cat "$log" >&2; exit 1; }
    sleep 0.1
  done
  case "$url" in http*side/bloomreap/) ;; *) echo "play: bloomreap-server gave no address" >&2; exit 1 ;; esac
  printf '%s' "$url" > "$address_file"
fi

"$root/build/game/bloomreap" --server "$url" "$@"
