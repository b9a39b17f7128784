#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one for a given time.
#   bash fuzz/run.sh wavfile_fuzz 60
set -euo pipefail
cd "$(dirname "$0")/.."
name="${1:?usage: fuzz/run.sh <target> [seconds]}"
seconds="${2:-60}"
ZARVO_EXTRA_PACKAGES="clang libclang-rt-14-dev" bash scripts/deps.sh
build="${ZARVO_FUZZ_BUILD_DIR:-fuzz-build}"
if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++ cmake -S fuzz -B "$build" -G Ninja
fi
cmake --build "$build" --target "$name" -j"$(nproc)"
corpus="$build/corpus-$name"
mkdir -p "$corpus"
echo "fuzz: running $name for ${seconds}s"
dict=()
if [ -f "fuzz/$name.dict" ]; then dict=(-dict="fuzz/$name.dict"); fi
"$build/$name" -max_total_time="$seconds" -print_final_stats=1 "${dict[@]}" "$corpus" 2>&1 | tail -n 25
