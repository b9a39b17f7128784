#!/usr/bin/env bash
# Makes the .deb (scripts/package.sh), installs it with apt-get as a user would, runs the
# installed program and encoder, starts the window the way the menu does, removes the
# package and checks that none of its files is left. Needs root (or sudo). The package is
# removed on every way out; a zarvogui installed before this check is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() { DEBIAN_FRONTEND=noninteractive timeout 600 $sudo apt-get -o DPkg::Lock::Timeout=300 "$@"; }
installed() { dpkg-query -W -f='${Status}' zarvogui 2>/dev/null | grep -q 'install ok installed'; }
fail() { echo "deb: $*" >&2; exit 1; }

if installed; then
  echo "deb: zarvogui is installed already; not touching it, check skipped"
  exit 0
fi
deb=$(bash scripts/package.sh)
# Debian's own judge of a package: errors (and warnings) fail the check; notes are shown.
if command -v lintian >/dev/null; then
  echo "deb: lintian $deb"
  lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings in $deb"
fi
work=$(mktemp -d /tmp/zarvo-deb.XXXXXX)
cleanup() {
  if installed; then
    echo "deb: removing zarvogui"
    apt_get remove -y -qq zarvogui >/dev/null || echo "deb: could not remove zarvogui" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

echo "deb: installing $deb"
apt_get install -y -qq "$(realpath "$deb")" >/dev/null
installed || fail "apt-get did not install zarvogui"
dpkg-query -L zarvogui >"$work/files"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY zarvogui --version)
[ "$(command -v zarvogui)" = /usr/bin/zarvogui ] || fail "zarvogui on PATH is $(command -v zarvogui)"
[ "$out" = "zarvogui $(dpkg-query -W -f='${Version}' zarvogui)" ] || fail "zarvogui --version printed '$out'"
/usr/lib/zarvogui/zarvo.exe -h | grep -q 'usage: zarvo.exe' || fail "zarvo.exe -h"
man -w zarvogui >/dev/null 2>&1 || ! command -v man >/dev/null || fail "man zarvogui finds no page"

# The menu's command, with a file as a file manager passes it: still running after a few
# seconds means the window came up (offscreen, so no display is needed).
cp /dev/null "$work/one.wav"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/zarvogui.desktop)
read -r -a command <<<"${exec_line//%F/$work/one.wav}"
rc=0
(cd "$work" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" timeout 4 "${command[@]}" >"$work/log" 2>&1) || rc=$?
[ "$rc" -eq 124 ] || { cat "$work/log" >&2; fail "the menu's command ended with $rc instead of running"; }

echo "deb: removing zarvogui"
apt_get remove -y -qq zarvogui >/dev/null
! installed || fail "zarvogui is still installed"
left=()
while read -r path; do
  # Folders such as /usr/share are shared with other packages; only our own must go.
  if [ -d "$path" ] && [ ! -L "$path" ] && [ "$path" != /usr/lib/zarvogui ]; then
    continue
  fi
  if [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
echo "deb: installed, ran and removed $(basename "$deb"); $(grep -c . "$work/files") paths gone"
