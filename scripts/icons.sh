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
