#!/usr/bin/env bash
# Synthesises every sound of the game with sox and encodes it with lame.
#   bash tools/sounds.sh [OUT_DIR]     (default: assets/Audio next to this script's folder)
# Three looping tracks (home, charge, story) and the short effects (capture, heart, push, open, text).
# A loop is periodic: its pad holds a whole number of cycles of every tone and of its tremolo, so the
# last sample leads straight into the first with no fade at the seam; every phrase ends on a
# short note, so the music does not die away before it comes round; and lame's gapless header lets
# the decoder drop its padding. A loop therefore restarts without a click, a gap or a dip.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../assets/Audio}"
mkdir -p "$out"
work="$(mktemp -d)"
[ -z "${KEEP_WORK:-}" ] || echo "work files: $work"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

rate=44100
sx() { sox -q -R "$@"; }  # -R: repeatable noise, so a second run writes the same files

# note FILE SECONDS NOTE [VOICE]: one plucked or bell-like note that rings out within its length
note() {
  local file=$1 len=$2 pitch=$3 voice=${4:-pluck}
  if [ "$pitch" = "-" ]; then
    sx -n -r $rate -c 1 "$file" trim 0 "$len"
  elif [ "$voice" = "bell" ]; then
    sx -n -r $rate -c 1 "$file" synth "$len" sine "$pitch" sine "$pitch" remix 1 \
      fade q 0.005 "$len" "$(echo "$len * 0.9" | bc -l)" vol 0.5
  else
    sx -n -r $rate -c 1 "$file" synth "$len" pluck "$pitch" fade q 0.004 "$len" "$(echo "$len * 0.7" | bc -l)" vol 0.6
  fi
}

# melody OUT BEAT VOICE NOTES...: one note per beat ("-" rests, "X:2" holds for two beats)
melody() {
  local outfile=$1 beat=$2 voice=$3
  shift 3
  local parts=() i=0
  for n in "$@"; do
    local pitch=${n%%:*} beats=1
    [[ $n == *:* ]] && beats=${n##*:}
    local len
    len=$(echo "$beat * $beats" | bc -l)
    note "$work/n$i.wav" "$len" "$pitch" "$voice"
    parts+=("$work/n$i.wav")
    i=$((i + 1))
  done
  sx "${parts[@]}" "$outfile"
  rm -f "$work"/n*.wav
}

# periodic HZ SECONDS: the frequency moved to the nearest one that fits a whole number of cycles
# into the loop (at most half a cycle per loop away: a few hundredths of a hertz)
periodic() {
  echo "x = $1 * $2 + 0.5; scale = 0; c = x / 1; scale = 20; if (c < 1) c = 1; c / $2" | bc -l | sed 's/^\./0./'
}

# hz NOTE: the frequency of a note name such as A4 or C#5
hz() {
  local name=${1%[0-9]} octave=${1: -1}
  local semis
  case $name in
    C) semis=-9 ;; C#) semis=-8 ;; D) semis=-7 ;; D#) semis=-6 ;; E) semis=-5 ;; F) semis=-4 ;;
    F#) semis=-3 ;; G) semis=-2 ;; G#) semis=-1 ;; A) semis=0 ;; A#) semis=1 ;; B) semis=2 ;;
  esac
  echo "440 * e((($octave - 4) * 12 + $semis) / 12 * l(2))" | bc -l
}

# pad OUT SECONDS CHORD_NOTES...: a soft sustained chord under a whole loop, periodic over its length
pad() {
  local outfile=$1 len=$2
  shift 2
  local synths=()
  for n in "$@"; do synths+=(sine "$(periodic "$(hz "$n")" "$len")"); done
  sx -r $rate -c $# -n -c 1 "$outfile" synth "$len" "${synths[@]}" remix - \
    tremolo "$(periodic 0.5 "$len")" 30 vol 0.12
}

# loop NAME: mix the melody over its pad (no fade: both ends already meet), encode
finish_loop() {
  local name=$1 mel=$2 padfile=$3
  local len
  len=$(soxi -D "$mel")
  sx -m -v 1 "$mel" -v 1 "$padfile" -r $rate -c 1 "$work/$name-mix.wav" trim 0 "$len" norm -3
  lame --quiet --noreplaygain -b 64 -m m "$work/$name-mix.wav" "$out/$name.mp3"
}

# effect NAME: encode a short effect at a lower bit rate
finish_effect() {
  local name=$1 src=$2
  sx "$src" "$work/$name-n.wav" norm -2
  lame --quiet --noreplaygain -b 64 -m m "$work/$name-n.wav" "$out/$name.mp3"
}

# ---- home: a music box waltz in C major, 16 bars of 3/4 at 120 bpm (24 s) ----
beat=0.5
melody "$work/home-mel.wav" $beat bell \
  E5 G5 C6  B5:2 G5  A5 F5 A5  G5:3 \
  E5 G5 C6  D6:2 B5  C6 A5 F5  E5:2 -  \
  F5 A5 C6  B5:2 G5  A5 G5 F5  E5:3 \
  D5 F5 A5  G5 E5 C5  D5 B4 D5  C5 E5 D5
pad "$work/home-pad.wav" "$(soxi -D "$work/home-mel.wav")" C4 E4 G4
finish_loop home "$work/home-mel.wav" "$work/home-pad.wav"

# ---- charge: a bouncy plucked tune for the flower field, 32 bars of 4/4 at 300 bpm (25.6 s) ----
beat=0.2
melody "$work/charge-mel.wav" $beat pluck \
  C5 E5 G5 E5  A5 G5 E5 -   F5 A5 C6 A5  G5:2 - -  \
  E5 G5 C6 G5  A5 F5 D5 -   E5 D5 C5 D5  E5:2 - -  \
  C5 E5 G5 E5  A5 G5 E5 -   F5 A5 C6 A5  G5:2 - -  \
  F5 E5 D5 E5  F5 G5 A5 B5  C6 G5 E5 D5  C5:2 - -  \
  G4 C5 E5 C5  D5 G5 B5 G5  C6:2 G5:2    C5:2 - -  \
  A4 C5 F5 C5  B4 D5 G5 D5  C5 E5 G5 E5  C5:2 - -  \
  C5 E5 G5 E5  A5 G5 E5 -   F5 A5 C6 A5  G5:2 - -  \
  F5 E5 D5 E5  F5 G5 A5 B5  C6 G5 E5 D5  C5 E5 G4 B4
pad "$work/charge-pad.wav" "$(soxi -D "$work/charge-mel.wav")" C3 G3 E4
finish_loop charge "$work/charge-mel.wav" "$work/charge-pad.wav"

# ---- story: slow bells over a warm A minor pad, 60 bpm (16 s) ----
beat=1.0
melody "$work/story-mel.wav" $beat bell \
  A4 C5 E5 D5  C5:2 B4 -  F4 A4 C5 B4  A4 E4 G4 G4
pad "$work/story-pad.wav" "$(soxi -D "$work/story-mel.wav")" A3 C4 E4
finish_loop story "$work/story-mel.wav" "$work/story-pad.wav"

# ---- effects ----
# heart: a soft rising "pop" (0.18 s)
sx -n -r $rate -c 1 "$work/heart.wav" synth 0.18 sine 600-1400 fade q 0.005 0.18 0.12
finish_effect heart "$work/heart.wav"

# push: a short wooden click (0.07 s)
sx -n -r $rate -c 1 "$work/push.wav" synth 0.07 sine 1200-700 fade q 0.002 0.07 0.06
finish_effect push "$work/push.wav"

# capture: a camera shutter, two bursts of filtered noise (0.3 s)
sx -n -r $rate -c 1 "$work/cap1.wav" synth 0.06 whitenoise fade q 0.002 0.06 0.05 highpass 1500 vol 0.8
sx -n -r $rate -c 1 "$work/cap0.wav" trim 0 0.08
sx -n -r $rate -c 1 "$work/cap2.wav" synth 0.12 whitenoise fade q 0.002 0.12 0.1 highpass 1000 vol 0.7
sx "$work/cap1.wav" "$work/cap0.wav" "$work/cap2.wav" "$work/capture.wav"
finish_effect capture "$work/capture.wav"

# open: a rising sparkle of four bell notes (0.44 s)
for i in 0 1 2 3; do
  pitches=(C6 E6 G6 C7)
  sx -n -r $rate -c 1 "$work/o$i.wav" synth 0.11 sine "${pitches[$i]}" fade q 0.003 0.11 0.08
done
sx "$work/o0.wav" "$work/o1.wav" "$work/o2.wav" "$work/o3.wav" "$work/open.wav"
finish_effect open "$work/open.wav"

# text: the typewriter tick of every character (0.03 s)
sx -n -r $rate -c 1 "$work/text.wav" synth 0.03 sine 2200-1600 fade q 0.001 0.03 0.025 vol 0.6
finish_effect text "$work/text.wav"

ls -l "$out"
