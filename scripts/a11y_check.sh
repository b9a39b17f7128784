#!/usr/bin/env bash
# Starts the window on a virtual screen with Qt's AT-SPI bridge on and checks, from
# outside, what a screen reader sees (scripts/a11y_check.py). Everything runs inside a
# private D-Bus session and is ended on the way out; exits non-zero on a failed check.
#
#   bash scripts/a11y_check.sh            # builds zarvogui into build/ (or $ZARVO_BUILD_DIR)
#   ZARVO_GUI=/path/to/zarvogui bash scripts/a11y_check.sh   # checks that binary, no build
#
# The tree as seen is written to $A11Y_TREE (default /tmp/zarvogui-a11y-tree.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${A11Y_INNER:-}" != 1 ]; then
  packages=(python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus xvfb xauth)
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "a11y: installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    timeout 300 $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive timeout 600 $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi

  if [ -z "${ZARVO_GUI:-}" ]; then
    build="${ZARVO_BUILD_DIR:-build}"
    bash scripts/deps.sh
    [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # Only the program: a half-finished test or benchmark elsewhere must not stop the check.
    cmake --build "$build" --target zarvogui -j2
    ZARVO_GUI="$build/bin/zarvogui"
  fi
  [ -x "$ZARVO_GUI" ] || { echo "a11y: no program at $ZARVO_GUI" >&2; exit 2; }

  runtime=$(mktemp -d /tmp/zarvo-a11y.XXXXXX)
  chmod 700 "$runtime"
  trap 'rm -rf "$runtime"' EXIT
  rc=0
  # An empty config folder: the check reads the window as it first opens.
  A11Y_INNER=1 A11Y_RUNTIME="$runtime" ZARVO_GUI="$(realpath "$ZARVO_GUI")" XDG_RUNTIME_DIR="$runtime" \
    XDG_CONFIG_HOME="$runtime/config" \
    timeout -k 5 180 dbus-run-session -- bash "$0" 3>&2 4>&1 >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 124 ] && echo "a11y: timed out" >&2
  exit "$rc"
fi

# ---- Inside the private session bus. Its daemons chatter on the output they inherited
# (discarded); this script and what it starts use the caller's, passed on fds 4 and 3.
exec 1>&4 2>&3 3>&- 4>&-
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap "exit 143" TERM INT HUP

# Xvfb chooses a free display itself and tells which one on a file descriptor.
displayfile="$A11Y_RUNTIME/display"
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$displayfile" 2>"$A11Y_RUNTIME/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || { echo "a11y: Xvfb did not start" >&2; cat "$A11Y_RUNTIME/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(head -n 1 "$displayfile")"

# Asking for the address starts the accessibility bus.
timeout 20 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null \
  || { echo "a11y: the accessibility bus did not start" >&2; exit 2; }

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
LC_ALL=C.UTF-8 "$ZARVO_GUI" >"$A11Y_RUNTIME/app.log" 2>&1 &
app=$!
pids=("$app" "${pids[@]}")

rc=0
timeout -k 5 120 /usr/bin/python3 scripts/a11y_check.py --pid "$app" --tree "${A11Y_TREE:-/tmp/zarvogui-a11y-tree.txt}" || rc=$?
if ! kill -0 "$app" 2>/dev/null; then
  echo "a11y: the program is no longer running; its output:" >&2
  cat "$A11Y_RUNTIME/app.log" >&2
  rc=1
fi
exit "$rc"
