#!/usr/bin/env bash
# Builds the program and its encoder (not the tests or benchmarks) and starts the window.
# Arguments are passed on to the program: WAV files and folders to list.
#
#   bash scripts/run.sh [FILE|FOLDER]...                   # on the display you are on
#   bash scripts/run.sh --virtual-screen [FILE|FOLDER]...  # on a virtual screen, with a picture of it
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ZARVO_BUILD_DIR:-build}"
virtual=0
if [ "${1:-}" = --virtual-screen ]; then
  virtual=1
  shift
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run: building the program only; then see it with: bash scripts/run.sh --virtual-screen" >&2
fi

extra=""
[ "$virtual" = 0 ] || extra="xvfb xauth x11-utils imagemagick"
ZARVO_EXTRA_PACKAGES="$extra" bash scripts/deps.sh --run
# A new build folder is set up without the tests (scripts/test.sh turns them on).
[ -f "$build/build.ninja" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_TESTS=OFF -DZARVO_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target zarvogui zarvo_encoder

if [ "$virtual" = 0 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: built $build/bin/zarvogui; no display, so not started." >&2
    exit 1
  fi
  exec "$build/bin/zarvogui" "$@"
fi

# A private virtual screen; Xvfb picks a free display number and says which on fd 3.
runtime=$(mktemp -d /tmp/zarvo-run.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$runtime/display" 2>"$runtime/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
[ -s "$runtime/display" ] || { cat "$runtime/xvfb.log" >&2; echo "run: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$runtime/display")"

"$build/bin/zarvogui" "$@" &
app=$!
pids=("$app" "${pids[@]}")
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"ZarvoGUI 1.4"' && break
  kill -0 "$app" 2>/dev/null || { echo "run: the program ended" >&2; exit 1; }
  sleep 0.1
done
sleep 0.5
mkdir -p shots
import -window root -crop 640x480+0+0 shots/window.png
echo "run: the window is on virtual screen $DISPLAY (pid $app); picture: shots/window.png"
echo "run: look again with: DISPLAY=$DISPLAY import -window root shots/window.png"
echo "run: end it with Ctrl+C here, or: kill $app"
wait "$app" || true
