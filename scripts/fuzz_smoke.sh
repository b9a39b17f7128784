#!/usr/bin/env bash
# Builds every fuzz target (clang, libFuzzer, ASan, UBSan) and runs each for a few seconds, so
# that none stops building or crashes on its first inputs unnoticed.
#   bash scripts/fuzz_smoke.sh [seconds per target, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
ZARVO_EXTRA_PACKAGES="clang libclang-rt-14-dev" bash scripts/deps.sh
build="${ZARVO_FUZZ_BUILD_DIR:-fuzz-build}"
[ -f "$build/build.ninja" ] || CXX=clang++ cmake -S fuzz -B "$build" -G Ninja
echo "fuzz smoke: building every target in $build"
cmake --build "$build" -j"$(nproc)"
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=$(mktemp -d)
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "fuzz smoke: $name for ${seconds}s"
  if ! "$build/$name" -max_total_time="$seconds" "${dict[@]}" "$corpus" >"$corpus.log" 2>&1; then
    tail -n 40 "$corpus.log"
    echo "fuzz smoke: $name failed" >&2
    rm -rf "$corpus" "$corpus.log"
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$corpus.log" || true
  rm -rf "$corpus" "$corpus.log"
done
echo "fuzz smoke: every target built and ran"
