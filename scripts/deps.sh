#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the encoder and the .deb need; quick when all
# are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev libavfilter-dev libebur128-dev
  ffmpeg
  xvfb xauth fonts-liberation dbus-daemon
  qt6-translations-l10n
  desktop-file-utils appstream groff-base dpkg-dev file
)
[ "${ZARVO_EXTRA_PACKAGES:-}" ] && read -r -a extra <<<"$ZARVO_EXTRA_PACKAGES" && packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
