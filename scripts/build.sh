#!/usr/bin/env bash
# Configures and builds everything into build/ (or $ZARVO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build="${ZARVO_BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
elif grep -q '^ZARVO_TESTS:BOOL=OFF' "$build/CMakeCache.txt"; then
  # Set up by scripts/run.sh, which builds the program alone.
  cmake -S . -B "$build" -DZARVO_TESTS=ON -DZARVO_BENCH=ON
fi
cmake --build "$build" -j"$(nproc)"
