#!/bin/bash
# The gathering field on our engine and in LÖVE 11.4, side by side: RUNS rounds (default 5), each
# round runs LÖVE, our field_bench and the whole game's start, one after the other, each under
# /usr/bin/time -v in its own virtual X server (640 x 1136 window). Prints min / median / max of every
# measure and our median over LÖVE's.
#
#   bench/field/run.sh [RUNS]          FRAMES=1000 by default; BUILD=build by default
#
# Needs love (apt-get install love: only for this comparison), xvfb-run and /usr/bin/time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-5}
export FRAMES=${FRAMES:-1000}
build=${BUILD:-$root/build}
ours=$build/bench/field/field_bench
game=$build/game/bloomreap
for need in love xvfb-run /usr/bin/time python3; do
    command -v "$need" >/dev/null || { echo "run.sh: $need is missing" >&2; exit 2; }
done
[ -x "$ours" ] || { echo "run.sh: build $ours first (cmake --build build --target field_bench)" >&2; exit 2; }
font=$(ls /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc 2>/dev/null || true)
[ -n "$font" ] || { echo "run.sh: NotoSansCJK-Regular.ttc (fonts-noto-cjk) is missing" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One set of pictures for both engines; ours finds the digits as digits/N.png.
python3 "$here/make_images.py" "$work/love/images"
mkdir -p "$work/love/images/digits"
for d in 0 1 2 3 4 5 6 7 8 9; do ln -s "../digit$d.png" "$work/love/images/digits/$d.png"; done
cp "$here/love/main.lua" "$here/love/field.lua" "$here/love/conf.lua" "$work/love/"
ln -s "$font" "$work/love/font.ttc"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/xdg}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
results=$work/results
: > "$results"

# Runs one program in a fresh virtual X server; appends "engine measure value" lines to the results.
measure() {
    local who=$1 dir=$2; shift 2
    local out=$work/out.txt times=$work/time.txt
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1600x24" \
        bash -c 'export FIELD_LAUNCH_US=${EPOCHREALTIME/./}
            [ -z "${BLOOMREAP_REPORT_FIRST_FRAME:-}" ] || export BLOOMREAP_REPORT_FIRST_FRAME=$FIELD_LAUNCH_US
            exec /usr/bin/time -v -o "$0" "$@"' "$times" "$@") \
        > "$out" 2> "$work/err.txt" || { echo "run.sh: $who failed:" >&2; cat "$work/err.txt" >&2; exit 1; }
    python3 - "$who" "$out" "$times" "$FRAMES" "$work/err.txt" >> "$results" <<'EOF'
import re, sys
who, times, frames = sys.argv[1], open(sys.argv[3]).read(), int(sys.argv[4])
out = open(sys.argv[2]).read() + open(sys.argv[5]).read()  # the game reports on standard error
def find(pattern, text):
    m = re.search(pattern, text)
    return float(m.group(1)) if m else None
cpu = find(r"User time \(seconds\): ([\d.]+)", times) + find(r"System time \(seconds\): ([\d.]+)", times)
rss = find(r"Maximum resident set size \(kbytes\): (\d+)", times) / 1024
rows = {"update_ms": find(r"update_ms ([\d.]+)", out), "draw_ms": find(r"draw_ms ([\d.]+)", out),
        "first_frame_ms": find(r"first_frame_ms ([\d.]+)", out) or find(r"first-frame-ms ([\d.]+)", out),
        "peak_mb": rss}
if who != "game":
    rows["cpu_ms_per_frame"] = cpu * 1000 / frames
for k, v in rows.items():
    if v is not None: print(who, k, v)
EOF
}

for ((i = 1; i <= runs; i++)); do
    echo "round $i of $runs" >&2
    measure love "$work/love" love .
    measure ours "$work/love" "$ours" images
    if [ -x "$game" ]; then
        # The whole game, from launch to its first frame in a window (no server needed for that).
        mkdir -p "$work/game/doc" "$work/game/tmp"
        BLOOMREAP_REPORT_FIRST_FRAME=launch measure game "$work/game" "$game" --documents doc --temporary tmp \
            --server http://127.0.0.1:9/side/bloomreap/ --run-for 0.3
    fi
done

python3 - "$results" "$FRAMES" "$runs" <<'EOF'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
data = {}
for who, key, value in rows: data.setdefault((who, key), []).append(float(value))
print(f"field scene, {sys.argv[2]} frames, {sys.argv[3]} rounds (min / median / max)")
print(f"{'measure':<20}{'LÖVE 11.4':>28}{'ours':>28}{'ours/LÖVE':>11}")
def cell(v): return f"{min(v):.3f} / {statistics.median(v):.3f} / {max(v):.3f}" if v else "-"
for key in ["update_ms", "draw_ms", "cpu_ms_per_frame", "peak_mb", "first_frame_ms"]:
    love, ours = data.get(("love", key), []), data.get(("ours", key), [])
    ratio = f"{statistics.median(ours) / statistics.median(love):.2f}x" if love and ours else "-"
    print(f"{key:<20}{cell(love):>28}{cell(ours):>28}{ratio:>11}")
game = data.get(("game", "first_frame_ms"), [])
if game:
    love = data.get(("love", "first_frame_ms"), [])
    ratio = f"{statistics.median(game) / statistics.median(love):.2f}x" if love else "-"
    print(f"{'game first_frame_ms':<20}{cell(love):>28}{cell(game):>28}{ratio:>11}")
    gm = data.get(("game", "peak_mb"), [])
    print(f"{'game peak_mb':<20}{'':>28}{cell(gm):>28}")
EOF
