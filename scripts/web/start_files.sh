#!/usr/bin/env bash
# Records the browser build's start set: the pictures the desktop's headless game opens while a new
# player reads the prologue, reaches home and goes to the gathering field (the first screens, which
# must not wait for the network), into web/start-files.txt. The music is left out: it starts when
# it arrives. Run after a desktop build (scripts/build.sh) whenever the first screens change; the
# web build refuses a list that names files no longer shipped.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
game="$root/build/game/bloomreap"
server="$root/build/server/bloomreap-server"
work="$(mktemp -d)"
trap 'kill "${server_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$server" --port 0 --data "$work/server" --log off > "$work/server.out" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/server.out" ] && break; sleep 0.1; done
base="$(head -n 1 "$work/server.out")"

{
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
  echo "wait 8000"
  echo "quit"
} > "$work/script.txt"

assets="$root/assets"
strace -f -qq -e trace=openat -e signal=none -o "$work/opened.txt" \
  "$game" --headless --resources "$assets" --documents "$work/documents" --temporary "$work/temporary" \
  --server "$base" --script "$work/script.txt"

python3 - "$work/opened.txt" "$assets" "$root/web/start-files.txt" <<'PY'
import os, re, sys
from pathlib import Path
trace, assets, out = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
names = set()
for line in open(trace, encoding="utf-8", errors="replace"):
    m = re.search(r'openat\([^,]*, "([^"]+)"', line)
    if not m or "ENOENT" in line:
        continue
    path = Path(os.path.normpath(m.group(1)))
    try:
        name = path.relative_to(assets).as_posix()
    except ValueError:
        continue
    if name.lower().endswith((".png", ".jpg", ".jpeg")):
        names.add(name)
header = ("# The browser build's start set: the pictures packed into bloomreap.data, there before the game\n"
          "# starts. Recorded by scripts/web/start_files.sh (the pictures a new player's first screens open:\n"
          "# prologue, home, the gathering field); every other picture and the music come on first use.\n")
text = header + "".join(n + "\n" for n in sorted(names))
tmp = out.with_name("." + out.name + ".tmp")
tmp.write_text(text, encoding="utf-8")
os.replace(tmp, out)
print(f"{len(names)} pictures in {out}")
PY
