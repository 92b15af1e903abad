#!/usr/bin/env bash
# The desktop's handler of bloomreap:// addresses (registered by play.sh): a browser that sends the
# player back to the game calls it with the address, which is handed to the running game through
# "incoming-urls" in its temporary folder. Anything that is not one line of our scheme is refused.
set -euo pipefail
url="${1:-}"
case "$url" in
  bloomreap://*) ;;
  *) echo "open-url: not a bloomreap:// address" >&2; exit 2 ;;
esac
if [ "${#url}" -gt 4096 ] || [ "$(printf '%s' "$url" | wc -l)" -ne 0 ]; then
  echo "open-url: refused an address that is too long or has line breaks" >&2
  exit 2
fi
dir="${XDG_CACHE_HOME:-$HOME/.cache}/bloomreap"
mkdir -p "$dir"
printf '%s\n' "$url" >> "$dir/incoming-urls"
