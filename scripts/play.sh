#!/usr/bin/env bash
# Plays the game: installs what is missing, builds, makes sure a game server answers, opens the window.
# The game talks to $BLOOMREAP_SERVER when set, and stops with a message when nothing answers there.
# Otherwise it uses the local server at the last address, and when nothing answers there it starts
# bloomreap-server with its SQLite file in the player's data folder. Every play.sh on the local server
# signs in under server/users/; the server stops when the last of them closes its window.
#
# play.sh --web builds the browser build instead and serves it (scripts/web/serve.sh): it prints the
# address to open in a browser, on this machine or on a phone on the same network.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = "--web" ]; then
  shift
  exec bash "$root/scripts/web/serve.sh" "$@"
fi
bash "$root/scripts/build.sh"
game="$root/build/game/bloomreap"
# A browser can hand bloomreap:// addresses back to the game (the rewarded video's return).
bash "$root/scripts/register-url-scheme.sh" || echo "play: could not register the bloomreap:// handler" >&2

# Any HTTP answer counts; "000" means nothing listens there.
answers() {
  [ -n "$1" ] || return 1
  local code
  code="$(curl -s -o /dev/null -m 3 -w '%{http_code}' -X POST "$1user/init.php" || true)"
  [ -n "$code" ] && [ "$code" != "000" ]
}

if [ -n "${BLOOMREAP_SERVER:-}" ]; then
  url="$BLOOMREAP_SERVER"
  case "$url" in */) ;; *) url="$url/" ;; esac
  if ! answers "$url"; then
    echo "play: no game server answers at \$BLOOMREAP_SERVER ($BLOOMREAP_SERVER)" >&2
    exit 1
  fi
  exec "$game" --server "$url" "$@"
fi

dir="${XDG_DATA_HOME:-$HOME/.local/share}/bloomreap/server"
mkdir -p "$dir/users"
address_file="$dir/address"
pid_file="$dir/pid"
log="$dir/server.log"
me="$dir/users/$$"

# Whether the process is a bloomreap-server (a pid in the file may have been reused since).
is_server() {
  [ -n "$1" ] && [ -r "/proc/$1/cmdline" ] && tr '\0' ' ' < "/proc/$1/cmdline" | grep -q 'bloomreap-server'
}

# Deciding whether to start the server, and who leaves last, is done by one play.sh at a time.
exec 9> "$dir/lock"

leave() {
  flock 9
  rm -f "$me"
  for user in "$dir"/users/*; do
    [ -e "$user" ] || continue
    kill -0 "${user##*/}" 2> /dev/null || rm -f "$user"  # a play.sh that was killed
  done
  if [ -z "$(ls -A "$dir/users")" ]; then
    local pid
    pid="$(cat "$pid_file" 2> /dev/null || true)"
    if is_server "$pid"; then
      kill "$pid" 2> /dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    fi
    rm -f "$pid_file"
  fi
  flock -u 9
}

flock 9
url="$(cat "$address_file" 2> /dev/null || true)"
if ! answers "$url"; then
  server="$root/build/server/bloomreap-server"
  if [ ! -x "$server" ]; then
    echo "play: no game server answers at ${url:-(none)} and $server is not built" >&2
    exit 1
  fi
  echo "--- $(date -u '+%Y-%m-%d %H:%M:%S') play.sh starts bloomreap-server" >> "$log"
  start="$(stat -c %s "$log")"
  # A session of its own: closing the terminal of the window that started it does not stop it.
  setsid "$server" --port 0 --data "$dir" >> "$log" 2>&1 < /dev/null 9>&- &
  server_pid=$!
  # The server's first line is its base address.
  url=""
  for _ in $(seq 100); do
    url="$(tail -c +"$((start + 1))" "$log" | head -n 1)"
    case "$url" in http*side/bloomreap/) break ;; esac
    kill -0 "$server_pid" 2> /dev/null || {
      echo "play: bloomreap-server stopped:" >&2
      tail -c +"$((start + 1))" "$log" >&2
      exit 1
    }
    sleep 0.1
  done
  case "$url" in
    http*side/bloomreap/) ;;
    *)
      echo "play: bloomreap-server gave no address" >&2
      kill "$server_pid" 2> /dev/null || true
      exit 1
      ;;
  esac
  printf '%s' "$url" > "$address_file"
  printf '%s' "$server_pid" > "$pid_file"
fi
touch "$me"
trap leave EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
flock -u 9

"$game" --server "$url" "$@" 9>&-
