#!/usr/bin/env bash
# Records the browser build's start set: the pictures the desktop's headless game opens while a new
# player reads the prologue, reaches home, goes to the gathering field, collects a flower and raises
# once (the first screens, which must not wait for the network), into web/start-files.txt. The
# music is left out: it starts when it arrives. Run after a desktop build (scripts/build.sh)
# whenever the first screens change; the web build refuses a list that names files no longer
# shipped, and `--check` (a test of the suite) fails when the list is not what the first screens
# open (the game records the pictures it reads when BLOOMREAP_RECORD_READS names a file).
#
#   start_files.sh [--check] [GAME_BINARY SERVER_BINARY]     (default: the desktop build's)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
game="${1:-$root/build/game/bloomreap}"
server="${2:-$root/build/server/bloomreap-server}"
list="$root/web/start-files.txt"
work="$(mktemp -d)"
out="$list"
if [ "$check" = 1 ]; then out="$work/start-files.txt"; fi
trap 'kill "${server_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$server" --port 0 --data "$work/server" --log off > "$work/server.out" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/server.out" ] && break; sleep 0.1; done
base="$(head -n 1 "$work/server.out")"

# The same seed and the headless game's own clock make both runs below take the same course.
to_field() {
  echo "wait 2500"
  echo "expect-scene screen"
  for _ in 1 2 3 4 5; do printf 'tap 320 300\nwait 300\ntap-image Images/story/next.jpg\nwait 400\n'; done
  echo "wait 1500"
  echo "expect-scene play"
  echo "expect-image Images/tutorial/1.png"
  echo "wait 1500"
  # Home under the tutorial's first page; a tap leads to the field, where flowers keep coming.
  echo "tap 320 400"
  echo "wait 1000"
  echo "expect-scene charge"
  echo "wait 3000"
}
run_game() {
  rm -rf "$work/documents" "$work/temporary"
  "$@" "$game" --headless --seed 7 --resources "$assets" --documents "$work/documents" \
    --temporary "$work/temporary" --server "$base" --script "$work/script.txt"
}
assets="$root/assets"

# First run: which flower is on the field at that moment.
{ to_field; echo "dump $work/field.json"; echo "quit"; } > "$work/script.txt"
run_game
flower="$(python3 - "$work/field.json" <<'PY'
import json, sys
def walk(node):
    if isinstance(node, dict):
        if str(node.get("image", "")).startswith("Images/charge/obje/") and node.get("visible", True):
            yield node["image"]
        for child in node.get("children", []):
            yield from walk(child)
print(next(walk(json.load(open(sys.argv[1]))["tree"])))
PY
)"

# Second run, recorded: that flower collected, the tutorial's pages on to home, one raise.
{
  to_field
  echo "tap-image $flower"
  echo "wait 2000"
  echo "tap 320 400"
  echo "wait 1500"
  echo "expect-scene play"
  echo "tap 320 400"
  echo "wait 1500"
  echo "tap 70 982"
  echo "wait 3000"
  echo "quit"
} > "$work/script.txt"
BLOOMREAP_RECORD_READS="$work/opened.txt" run_game

python3 - "$work/opened.txt" "$assets" "$out" <<'PY'
import os, sys
from pathlib import Path
trace, assets, out = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
names = set()
for line in open(trace, encoding="utf-8", errors="replace"):
    path = Path(os.path.normpath(line.rstrip("\n")))
    try:
        name = path.relative_to(assets).as_posix()
    except ValueError:
        continue
    if name.lower().endswith((".png", ".jpg", ".jpeg")):
        names.add(name)
header = ("# The browser build's start set: the pictures packed into bloomreap.data, there before the game\n"
          "# starts. Recorded by scripts/web/start_files.sh (the pictures a new player's first screens open:\n"
          "# prologue, home, the field, a flower collected, the first raise); every other picture and the\n"
          "# music come on first use (scripts/web/assets.py).\n")
text = header + "".join(n + "\n" for n in sorted(names))
tmp = out.with_name("." + out.name + ".tmp")
tmp.write_text(text, encoding="utf-8")
os.replace(tmp, out)
print(f"{len(names)} pictures in {out}")
PY
if [ "$check" = 1 ] && ! diff -u "$list" "$out"; then
  echo "web/start-files.txt is not what a new player's first screens open: bash scripts/web/start_files.sh" >&2
  exit 1
fi
