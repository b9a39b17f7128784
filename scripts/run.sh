#!/usr/bin/env bash
# Builds ZarvoGUI and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build="${ZARVO_BUILD_DIR:-build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run: to run it on a virtual screen: xvfb-run -a -s '-screen 0 1024x600x24' $build/bin/zarvogui" >&2
  exit 1
fi
exec "$build/bin/zarvogui"
