#!/usr/bin/env bash
# Starts the window on a virtual screen and saves a screenshot of each option page in shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
ZARVO_EXTRA_PACKAGES="xdotool imagemagick x11-utils" bash scripts/build.sh
build="${ZARVO_BUILD_DIR:-build}"
mkdir -p shots
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true' EXIT
# The window as it first opens, whatever this user's remembered settings hold.
export XDG_CONFIG_HOME="$(mktemp -d)"
. scripts/virtualwindow.sh
start_window_on_virtual_screen "$build/bin/zarvogui"
# The tabs' centres, in screen pixels, with the window's client area at 10,10.
tabs=(42 98 188 298)
for page in 0 1 2 3; do
  xdotool mousemove "${tabs[$page]}" 216 click 1
  sleep 0.3
  import -window root -crop 380x430+0+0 "shots/page$page.png"
  echo "screenshots: shots/page$page.png"
done
