#!/usr/bin/env bash
# Starts the window on a virtual screen and saves a screenshot of each option page in shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
ZARVO_EXTRA_PACKAGES="xdotool imagemagick x11-utils" bash scripts/build.sh
build="${ZARVO_BUILD_DIR:-build}"
mkdir -p shots
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp &
xvfb=$!
trap 'kill "$app" "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY="$display"
# The window as it first opens, whatever this user's remembered settings hold.
export XDG_CONFIG_HOME="$(mktemp -d)"
sleep 1
"$build/bin/zarvogui" &
app=$!
window=""
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name 'ZarvoGUI' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "screenshots: the window did not appear" >&2; exit 1; }
xdotool windowmove "$window" 10 10
sleep 0.5
# The tabs' centres, in screen pixels, with the window's client area at 10,10.
tabs=(42 98 188 298)
for page in 0 1 2 3; do
  xdotool mousemove "${tabs[$page]}" 216 click 1
  sleep 0.3
  import -window root -crop 380x430+0+0 "shots/page$page.png"
  echo "screenshots: shots/page$page.png"
done
