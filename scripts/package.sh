#!/usr/bin/env bash
# Builds the program, the encoder and the manual pages into build/ (or $ZARVO_BUILD_DIR) and
# makes the .deb from their installation (CPack; dependencies found by dpkg-shlibdeps).
# Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything but the final path goes to standard error, so callers can capture the path.
exec 3>&1 1>&2
bash scripts/deps.sh
build="${ZARVO_BUILD_DIR:-build}"
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target zarvogui zarvo_encoder zarvo_manpages
rm -f "$build"/package/zarvogui_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build/package"
deb=$(ls "$build"/package/zarvogui_*.deb)
echo "package: $deb"
echo "$deb" >&3
