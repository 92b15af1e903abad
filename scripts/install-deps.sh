#!/usr/bin/env bash
# Installs the Debian packages the client, the server, the tools and the tests need.
# Only missing packages are installed, so a second run is quick.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  libboost-dev libcpp-httplib-dev libsqlite3-dev libpqxx-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth
  libcairo2-dev libpango1.0-dev liblitehtml-dev libgumbo-dev libnotify-dev libpng-dev libjpeg-dev sox libsox-fmt-mp3 lame bc
  postgresql nginx wrk curl
  clang libclang-rt-14-dev
  emscripten dpkg-dev debian-archive-keyring python3-fonttools python3-brotli chromium nodejs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
