#!/usr/bin/env bash
# Builds the C and C++ libraries the browser build links, with emscripten, from Debian's source
# packages (emscripten's own ports download from the internet, which a build must not need).
# Sources, builds and the installed prefix are cached under build/web/libraries/: each library has a
# stamp naming its Debian version and flags, so a second run only checks the stamps.
#
#   bash scripts/web/libraries.sh [PREFIX_FILE]   prints nothing but errors; the prefix is
#                                                  build/web/libraries/prefix
# WEB_JOBS sets the make parallelism (default: the CPUs, at most 8).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$root/build/web/libraries"
prefix="$work/prefix"
jobs="${WEB_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
mkdir -p "$work/sources" "$work/builds" "$work/stamps" "$prefix"
# Emscripten's optimiser is a node program that loads acorn from Debian's node modules.
export NODE_PATH=/usr/share/nodejs
log="$work/build.log"

# The source packages come through an apt configuration of our own: the machine's sources stay as
# they are, and so do its package lists and caches.
apt_dir="$work/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.sources" -o "Dir::Etc::SourceParts=-"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
apt_ready=0
apt_update() {
  [ "$apt_ready" = 1 ] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat > "$apt_dir/sources.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt-get "${apt_opts[@]}" update -qq >> "$log" 2>&1
  apt_ready=1
}

# The unpacked source of a Debian package (Debian's patches applied), fetched once.
source_of() {
  local package="$1" dir="$work/sources/$1"
  if [ ! -f "$dir/.complete" ]; then
    apt_update
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get "${apt_opts[@]}" source -qq "$package" >> "$log" 2>&1) ||
      { echo "web libraries: cannot get the source of $package, see $log" >&2; exit 1; }
    touch "$dir/.complete"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# Whether a library is built as its stamp says; the stamp holds the source's folder name and the flags.
up_to_date() { [ -f "$work/stamps/$1" ] && [ "$(cat "$work/stamps/$1")" = "$2" ]; }

cmake_common=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_INSTALL_PREFIX=$prefix" "-DCMAKE_PREFIX_PATH=$prefix"
              "-DCMAKE_FIND_ROOT_PATH=$prefix" -DBUILD_SHARED_LIBS=OFF
              # Configure checks run their test programs in node; its fetch cannot load a .wasm file.
              "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch")

# cmake_library NAME PACKAGE [FLAGS...]
cmake_library() {
  local name="$1" package="$2"; shift 2
  local src; src="$(source_of "$package")"
  local stamp="$(basename "$src") $*"
  up_to_date "$name" "$stamp" && return
  local build="$work/builds/$name"
  rm -rf "$build" && mkdir -p "$build"
  echo "web libraries: building $name ($(basename "$src"))" >&2
  (cd "$build" && emcmake cmake "$src" "${cmake_common[@]}" "$@" && emmake make -j"$jobs" install) >> "$log.$name" 2>&1 ||
    { echo "web libraries: $name failed, see $log.$name" >&2; tail -n 30 "$log.$name" >&2; return 1; }
  printf '%s' "$stamp" > "$work/stamps/$name"
}

zlib() {
  local src; src="$(source_of zlib)"
  local stamp="$(basename "$src") static"
  up_to_date zlib "$stamp" && return
  echo "web libraries: building zlib ($(basename "$src"))" >&2
  local build="$work/builds/zlib"
  rm -rf "$build" && cp -r "$src" "$build"
  (cd "$build" && emconfigure ./configure --static "--prefix=$prefix" && emmake make -j"$jobs" libz.a install) \
    >> "$log.zlib" 2>&1 || { echo "web libraries: zlib failed, see $log.zlib" >&2; return 1; }
  printf '%s' "$stamp" > "$work/stamps/zlib"
}

# The digests (SHA-1, SHA-256) of the BSD message-digest library: its two sources compiled on their
# own (its configure script does not know emscripten as a host, and nothing else of it is needed).
libmd() {
  local src; src="$(source_of libmd)"
  local stamp="$(basename "$src") sha1 sha2"
  up_to_date libmd "$stamp" && return
  echo "web libraries: building libmd ($(basename "$src"))" >&2
  local build="$work/builds/libmd"
  rm -rf "$build" && mkdir -p "$build/config"
  : > "$build/config/config.h"
  (cd "$build" && for f in sha1 sha2; do emcc -O2 -Iconfig "-I$src/include" -c "$src/src/$f.c" -o "$f.o"; done &&
     emar rcs "$prefix/lib/libmd.a" sha1.o sha2.o && mkdir -p "$prefix/include/md" &&
     cp "$src/include/sha1.h" "$src/include/sha2.h" "$prefix/include/md/") >> "$log.libmd" 2>&1 ||
    { echo "web libraries: libmd failed, see $log.libmd" >&2; tail -n 30 "$log.libmd" >&2; return 1; }
  printf '%s' "$stamp" > "$work/stamps/libmd"
}

zlib_paths=("-DZLIB_LIBRARY=$prefix/lib/libz.a" "-DZLIB_INCLUDE_DIR=$prefix/include")

images_and_fonts() {
  zlib
  cmake_library png libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib_paths[@]}"
  cmake_library jpeg libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  cmake_library freetype freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON "${zlib_paths[@]}"
  cmake_library box2d box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  libmd
}

# Fetch every source first (one apt at a time), then build SDL2 beside the chain that does not need it.
for package in zlib libpng1.6 libjpeg-turbo freetype box2d libmd libsdl2 libsdl2-ttf libsdl2-image libsdl2-mixer; do
  source_of "$package" > /dev/null || exit 1
done
images_and_fonts & chain=$!
cmake_library sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF & sdl=$!
wait "$chain" || { wait "$sdl" || true; exit 1; }
wait "$sdl"
cmake_library sdl2_ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
cmake_library sdl2_image libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF
cmake_library sdl2_mixer libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_VORBIS=STB \
  -DSDL2MIXER_FLAC_DRFLAC=ON -DSDL2MIXER_FLAC_LIBFLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVE=ON
