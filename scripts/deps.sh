#!/usr/bin/env bash
# Installs the Debian packages that are missing; quick when all are present.
#   bash scripts/deps.sh         # everything: the build, the tests, the benchmarks, the .deb
#   bash scripts/deps.sh --run   # only what building and starting the program need
set -euo pipefail

# Building the window and its encoder, and running them.
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-l10n-tools qt6-tools-dev
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev libavfilter-dev
  qt6-translations-l10n fonts-liberation
)
run_only=0
if [ "${1:-}" = --run ]; then
  run_only=1
else
  # The tests, the benchmarks and the package check.
  packages+=(
    libebur128-dev ffmpeg dvdauthor mjpegtools mkvtoolnix
    xvfb xauth dbus-daemon locales
    desktop-file-utils appstream groff-base dpkg-dev file binutils lintian
    espeak-ng alsa-utils
  )
fi
[ "${ZARVO_EXTRA_PACKAGES:-}" ] && read -r -a extra <<<"$ZARVO_EXTRA_PACKAGES" && packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  # Waits for another apt (an upgrade running in the background) instead of failing.
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  $sudo "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
[ "$run_only" = 0 ] || exit 0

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
