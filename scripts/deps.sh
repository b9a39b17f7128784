#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the encoder and the .deb need; quick when all
# are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev libavfilter-dev libebur128-dev
  ffmpeg dvdauthor mjpegtools mkvtoolnix
  xvfb xauth fonts-liberation dbus-daemon
  qt6-translations-l10n qt6-l10n-tools qt6-tools-dev locales
  desktop-file-utils appstream groff-base dpkg-dev file binutils lintian
  espeak-ng alsa-utils
)
[ "${ZARVO_EXTRA_PACKAGES:-}" ] && read -r -a extra <<<"$ZARVO_EXTRA_PACKAGES" && packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The translation tests start the window under both languages.
locales=(en_US.UTF-8 ru_RU.UTF-8)
for l in "${locales[@]}"; do
  if ! locale -a | grep -qix "${l/UTF-8/utf8}"; then
    echo "deps: generating the locales ${locales[*]}"
    $sudo sed -i 's/^# *\(en_US.UTF-8\|ru_RU.UTF-8\)/\1/' /etc/locale.gen
    $sudo locale-gen
    break
  fi
done
