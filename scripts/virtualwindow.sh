# Sourced by the screenshot scripts: starts Xvfb and the window given as $1 on it,
# then sets `xvfb`, `app` and `window` (moved to 10,10). The caller's EXIT trap ends them.
start_window_on_virtual_screen() {
  local display=":$((90 + RANDOM % 9))"
  Xvfb "$display" -screen 0 640x480x24 -nolisten tcp &
  xvfb=$!
  export DISPLAY="$display"
  sleep 1
  "$1" &
  app=$!
  window=""
  for _ in $(seq 50); do
    window=$(xdotool search --onlyvisible --name 'ZarvoGUI' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "$(basename "$0"): the window did not appear" >&2; exit 1; }
  xdotool windowmove "$window" 10 10
  sleep 0.5
}
