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

# One picture per page; the pages are turned with Ctrl+Tab from the VBR field, as their tabs'
# places differ from one language to the next.
shoot_pages() {
  local suffix="$1"
  start_window_on_virtual_screen "$build/bin/zarvogui"
  xdotool mousemove 145 277 click 1
  for page in 0 1 2 3; do
    [ "$page" -eq 0 ] || xdotool key ctrl+Tab
    sleep 0.3
    import -window root -crop 380x430+0+0 "shots/page$page$suffix.png"
    echo "screenshots: shots/page$page$suffix.png"
  done
  kill "$app" "$xvfb" 2>/dev/null || true
  wait "$app" "$xvfb" 2>/dev/null || true
}

if [ "${1:-}" = "--languages" ]; then
  for locale in ru_RU.UTF-8 en_US.UTF-8; do
    LC_ALL="$locale" LANGUAGE="" shoot_pages "-${locale%%_*}"
  done
else
  shoot_pages ""
fi
