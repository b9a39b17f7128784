#!/usr/bin/env bash
# Runs a three-file batch on a virtual screen with the stand-in encoder (one file prints warnings)
# and saves the window during the batch, the closing message and its unfolded details in shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
ZARVO_EXTRA_PACKAGES="xdotool imagemagick x11-utils" bash scripts/build.sh
build="$(realpath "${ZARVO_BUILD_DIR:-build}")"
mkdir -p shots
work=$(mktemp -d /tmp/zarvo-shots.XXXXXX)
mkdir -p "$work/bin" "$work/in" "$work/config"
cp "$build/bin/zarvogui" "$work/bin/"
ln -s "$build/bin/zarvo-standin" "$work/bin/zarvo.exe"
for name in first second third; do : >"$work/in/$name.wav"; done
cat >"$work/script" <<'SCRIPT'
[second]
print reading second.wav\n
print warning: clipping in channel 2 at 00:01:12\n
print progress: 30%\r
pause 1500
print warning: dialogue level guessed as -27 dB\n
print progress: 100%\r\n
output AC3
[*]
print reading input\n
print progress: 20%\r
pause 800
print progress: 42%\r
pause 800
print progress: 100%\r\n
output AC3
SCRIPT
export ZARVO_STANDIN_SCRIPT="$work/script" XDG_CONFIG_HOME="$work/config"
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
. scripts/virtualwindow.sh
start_window_on_virtual_screen "$work/bin/zarvogui"
# Add each file through the dialog's name field (Add sits at 320,30 and Encode at 320,126).
for name in first second third; do
  xdotool mousemove 320 30 click 1
  sleep 1
  xdotool type --delay 10 "$work/in/$name.wav"
  xdotool key Return
  sleep 0.6
done
xdotool mousemove 320 126 click 1
sleep 1.2
echo "batch_screenshots: title during the batch: $(xdotool getwindowname "$window")"
import -window root -crop 380x430+0+0 shots/batch_running.png
sleep 5
import -window root -crop 380x430+0+0 shots/batch_closing.png
# The message box's own window; its details button is the last button on its bottom row.
box=$(xdotool search --onlyvisible --name '^Information$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 22)) click 1
sleep 0.8
import -window root -crop 380x430+0+0 shots/batch_details.png
echo "batch_screenshots: shots/batch_running.png shots/batch_closing.png shots/batch_details.png"
