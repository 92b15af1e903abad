#!/usr/bin/env bash
# Registers scripts/open-url.sh as the desktop's handler of bloomreap:// addresses (an XDG desktop
# entry in the player's applications folder), so a real browser can send the player back to the game
# (the rewarded video's return address). Quiet and harmless where the desktop has no XDG tools.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$apps/bloomreap-url.desktop"
mkdir -p "$apps"
tmp="$(mktemp "$apps/.bloomreap-url.XXXXXX")"
cat > "$tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Name=月影花环
Comment=Hands bloomreap:// addresses back to the game
Exec="$root/scripts/open-url.sh" %u
NoDisplay=true
Terminal=false
MimeType=x-scheme-handler/bloomreap;
DESKTOP
mv -f "$tmp" "$entry"
if command -v xdg-mime > /dev/null 2>&1; then
  xdg-mime default bloomreap-url.desktop x-scheme-handler/bloomreap > /dev/null 2>&1 || true
fi
if command -v update-desktop-database > /dev/null 2>&1; then
  update-desktop-database "$apps" > /dev/null 2>&1 || true
fi
