#!/usr/bin/env bash
# Renders the three background pieces and synthesises the short effects.
#   bash tools/sounds.sh [OUT_DIR [BLOOMREAP_MUSIC]]
#     OUT_DIR: default assets/Audio next to this script's folder; BLOOMREAP_MUSIC: the composer
#     (build/tools/bloomreap-music by default).
# Music (home, charge, story): bloomreap-music writes each piece as a MIDI file played three times
# over, FluidSynth renders it with the FluidR3 General MIDI soundfont, and the composer cuts the
# second pass out as the loop (its start already rings with the notes of the pass before it, its
# end is blended into the first pass's end, which leads straight into that start). oggenc encodes
# it as Ogg Vorbis, whose stream records its exact length, so the decoded loop has no padding and
# turns round sample for sample.
# Effects (capture, heart, push, open, text): sox synthesises them, lame encodes them.
# Needs fluidsynth, fluid-soundfont-gm, vorbis-tools, sox, libsox-fmt-mp3, lame and bc.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../assets/Audio}"
composer="${2:-$here/../build/tools/bloomreap-music}"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
mkdir -p "$out"
work="$(mktemp -d)"
[ -z "${KEEP_WORK:-}" ] || echo "work files: $work"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

rate=44100
sx() { sox -q -R "$@"; }  # -R: repeatable noise, so a second run writes the same files

# ---- music ----
"$composer" midi "$work" > "$work/loops.txt"
while read -r name samples; do
  fluidsynth -q -n -i -F "$work/$name.raw" -T raw -O s16 -r $rate -g 0.5 \
    -o synth.reverb.active=1 -o synth.chorus.active=0 -o synth.cpu-cores=1 "$soundfont" "$work/$name.mid"
  "$composer" loop "$work/$name.raw" "$samples" "$work/$name-loop.wav"
  sx "$work/$name-loop.wav" "$work/$name-norm.wav" gain -n -3
  # A fixed serial number: the same music gives the same file.
  oggenc -Q -q 3 --serial 1 -o "$out/$name.ogg" "$work/$name-norm.wav"
done < "$work/loops.txt"

# effect NAME: encode a short effect at a lower bit rate, peak at LEVEL dB (-2 by default)
finish_effect() {
  local name=$1 src=$2 level=${3:--2}
  sx "$src" "$work/$name-n.wav" norm "$level"
  lame --quiet --noreplaygain -b 64 -m m "$work/$name-n.wav" "$out/$name.mp3"
}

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

# text: the typewriter's tick, one per character every 80 ms: a soft wooden tap of 22 ms that dies
# away at once, so a run of them is heard as ticking, not as a tone; a quieter peak than the effects
sx -n -r $rate -c 1 "$work/tick-body.wav" synth 0.022 sine 1300-900 fade l 0.001 0.022 0.02
sx -n -r $rate -c 1 "$work/tick-air.wav" synth 0.022 pinknoise fade l 0.0005 0.022 0.021 bandpass 3000 1.2q vol 0.3
sx -m "$work/tick-body.wav" "$work/tick-air.wav" "$work/tick.wav" lowpass 5000
finish_effect text "$work/tick.wav" -9

ls -l "$out"
