#!/usr/bin/env bash
# Builds everything and runs every test through ctest, without a display; then, when run with
# no ctest arguments, builds and briefly runs every fuzz target, makes the .deb and installs, runs and removes it (scripts/deb_check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build="${ZARVO_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
# ctest gives every test a config folder of its own; this keeps anything else away from the user's.
export XDG_CONFIG_HOME="$(mktemp -d)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
if [ $# -eq 0 ]; then
  bash scripts/fuzz_smoke.sh 5
  bash scripts/deb_check.sh
fi
