#!/usr/bin/env bash
# Builds everything (the browser build too) and runs every test (CTest). Window tests run under Xvfb;
# the browser test in headless Chromium.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
bash "$root/scripts/web/build.sh"
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" "$@"
