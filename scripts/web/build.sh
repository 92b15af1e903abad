#!/usr/bin/env bash
# Builds the game for the browser into build/web/play/ (what bloomreap-server serves at /play/):
# the libraries from Debian's source packages (cached: seconds once built), the subset fonts, the
# split of the assets into the start set and the late files, the program with emscripten, then
# the page with content-named files, precompressed where that helps.
# WEB_JOBS sets the parallelism (default: the CPUs, at most 8).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$root/build/web"
jobs="${WEB_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
export WEB_JOBS="$jobs"
# Emscripten's optimiser is a node program that loads acorn from Debian's node modules.
export NODE_PATH=/usr/share/nodejs
bash "$root/scripts/web/libraries.sh"
python3 "$root/scripts/web/fonts.py" "$root" "$out/fonts" > /dev/null
python3 "$root/scripts/web/assets.py" "$root/assets" "$root/web/start-files.txt" "$out/assets" > /dev/null
if [ ! -f "$out/program/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$out/program" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DBLOOMREAP_WEB_PREFIX=$out/libraries/prefix" "-DFONTS_DIR=$out/fonts" \
    "-DWEB_PACKED_ASSETS=$out/assets/packed" > "$out/configure.log" 2>&1 ||
    { cat "$out/configure.log" >&2; exit 1; }
fi
cmake --build "$out/program" -j "$jobs" --target bloomreap
# Debian's python3 has the brotli module (python3-brotli) for the .br copies.
/usr/bin/python3 "$root/scripts/web/package.py" "$out/program/game" "$root/web/page" "$out/play" "$out/assets/late.json"
