#!/usr/bin/env bash
# Screenshots of the screens a new player meets in the first minutes, each from a seeded save file,
# headless against a private bloomreap-server, at one screen size.
#   bash docs/first-ten/shots.sh BLOOMREAP RESOURCES SERVER_URL OUT_DIR WxH
# Writes OUT_DIR/<screen>.png for every screen below (ONLY="field shop" takes only those). The sheets beside this script were made by
# running it with the client, server and assets of commit 69b5166 ("before") and of this branch ("after")
# at 640x1136 and 640x1386, then `bloomreap-assetgen --side-by-side` on each screen's four shots.
set -euo pipefail
game=$1 resources=$2 server=$3 out=$4 size=$5
json="$resources/Json/shortStory.json"
mkdir -p "$out"
# The home screen's bottom row (grow, gather, album, more games) sits a fixed distance above the screen's
# bottom edge, so a taller screen moves it down by the extra height: its taps below are written for
# 640 x 1136 and shifted by dy. Taps on the top bar, the shop and the story panels stay as they are.
w=${size%x*} h=${size#*x}
dy=$(( h * 640 / w - 1136 ))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# pages N: the number of pages of chapter N
pages() { python3 -c "import json,sys; print(sum(1 for r in json.load(open('$json')) if r[1]==$1 and r[2]==10))"; }
# read_chapter N: reveal and turn every page of chapter N
read_chapter() {
  local n
  n=$(pages "$1")
  for _ in $(seq "$n"); do printf 'tap 320 300\nwait 400\ntap-image Images/story/next.jpg\nwait 700\n'; done
}

# shot NAME SAVE-JSON SERVER SCRIPT-LINES: one run from a fresh documents folder
shot() {
  local name=$1 save=$2 url=$3 script=$4
  # ONLY="a b": take only those screens
  [ -z "${ONLY:-}" ] || [[ " $ONLY " == *" $name "* ]] || return 0
  local doc="$work/$name"
  mkdir -p "$doc"
  [ -z "$save" ] || printf '%s' "$save" > "$doc/playerInfo.txt"
  printf '%s\nshot %s\n' "$script" "$out/$name.png" > "$work/$name.script"
  timeout 300 "$game" --headless --screen "$size" --resources "$resources" --documents "$doc" \
    --temporary "$doc/tmp" --server "$url" --seed 7 --start-time 1766500000 \
    --script "$work/$name.script" --run-for 240 > "$work/$name.log" 2>&1 || {
    echo "$name: the run failed:"; tail -5 "$work/$name.log"; }
  [ "$name" != photo ] || cp "$doc/share.jpg" "$out/photo-share.jpg" 2>/dev/null || true
}

home='"prologue":1,"tutorial":4,"melo":10'
shot start-offline "" "http://127.0.0.1:9/side/bloomreap/" "wait 4000"
shot prologue "" "$server" "wait 9000"
shot tutorial-1 '{"prologue":1,"tutorial":0}' "$server" "wait 2500"
shot tutorial-4 '{"prologue":1,"tutorial":3}' "$server" "wait 2500"
shot home "{$home,\"storyPhase\":2,\"storyView\":2,\"growth\":6}" "$server" "wait 3000"
shot home-fever "{$home,\"storyPhase\":2,\"storyView\":2,\"growth\":6,\"is_fever\":1,\"feverTime\":1766499990}" "$server" "wait 3000"
shot story-popup "{$home,\"storyPhase\":2,\"storyView\":2,\"growth\":9}" "$server" "wait 2500
tap 74 $((982 + dy))
wait 9000"
shot chapter-1 "{$home,\"storyPhase\":1,\"storyView\":1,\"growth\":27}" "$server" "wait 2500
tap 74 $((982 + dy))
wait 12000"
shot clear-offer "{$home,\"storyPhase\":2,\"storyView\":1,\"growth\":30}" "$server" "wait 3000
$(read_chapter 2)
wait 3000"
shot credits "{$home,\"storyPhase\":11,\"storyView\":10,\"growth\":1680}" "$server" "wait 3000
$(read_chapter 11)
wait 2000"
shot field "{$home,\"storyPhase\":1,\"storyView\":1,\"growth\":6}" "$server" "wait 2500
tap 230 $((982 + dy))
wait 3000"
shot shop "{$home,\"storyPhase\":2,\"storyView\":2,\"growth\":6}" "$server" "wait 2500
tap 580 210
wait 2000"
shot photo "{$home,\"storyPhase\":2,\"storyView\":2,\"growth\":6}" "$server" "wait 2500
tap 590 50
wait 2000"
ls "$out"
