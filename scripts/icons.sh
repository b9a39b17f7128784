#!/usr/bin/env bash
# Renders the icon's PNG sizes from data/icons/zarvogui.svg. The PNGs are committed, so the
# build needs no SVG renderer; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
ZARVO_EXTRA_PACKAGES="librsvg2-bin" bash scripts/deps.sh
for size in 16 22 24 32 48 64 128 256; do
  out="data/icons/hicolor/${size}x${size}/apps/zarvogui.png"
  mkdir -p "$(dirname "$out")"
  rsvg-convert -w "$size" -h "$size" data/icons/zarvogui.svg -o "$out"
  echo "icons: $out"
done
# The window's own icon is compiled in as XPM pixel data (no image plugin at start-up).
ZARVO_EXTRA_PACKAGES="imagemagick" bash scripts/deps.sh
/usr/bin/convert data/icons/hicolor/64x64/apps/zarvogui.png xpm:- \
  | sed 's/^static const char \*_\[\] = {/static const char* const mainicon_xpm[] = {/' >resources/mainicon.xpm
echo "icons: resources/mainicon.xpm"
