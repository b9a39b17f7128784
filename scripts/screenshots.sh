#!/usr/bin/env bash
# Starts the window on a virtual screen and saves a screenshot of each option page in shots/:
# page0.png ... under the current locale, page0-ru.png and page0-en.png ... with --languages
# (the window under ru_RU.UTF-8 and en_US.UTF-8).
set -euo pipefail
cd "$(dirname "$0")/.."
ZARVO_EXTRA_PACKAGES="xdotool imagemagick x11-utils" bash scripts/build.sh
build="${ZARVO_BUILD_DIR:-build}"
mkdir -p shots
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true' EXIT
# The window as it first opens, whatever this user's remembered settings hold.
export XDG_CONFIG_HOME="$(mktemp -d)"
. scripts/virtualwindow.sh

# One picture per page; $2 holds the tabs' centres, in screen pixels, with the window's client
# area at 10,10 (the captions' widths differ from one language to the next).
shoot_pages() {
  local suffix="$1" tabs
  read -r -a tabs <<<"$2"
  start_window_on_virtual_screen "$build/bin/zarvogui"
  for page in 0 1 2 3; do
    xdotool mousemove "${tabs[$page]}" 216 click 1
    sleep 0.3
    import -window root -crop 380x430+0+0 "shots/page$page$suffix.png"
    echo "screenshots: shots/page$page$suffix.png"
  done
  kill "$app" "$xvfb" 2>/dev/null || true
  wait "$app" "$xvfb" 2>/dev/null || true
}

if [ "${1:-}" = "--languages" ]; then
  LC_ALL=ru_RU.UTF-8 LANGUAGE="" shoot_pages -ru "42 98 188 298"
  LC_ALL=en_US.UTF-8 LANGUAGE="" shoot_pages -en "37 85 162 248"
else
  shoot_pages "" "42 98 188 298"
fi
