#!/usr/bin/env bash
# Builds the benchmarks and runs them offscreen; prints figures and ratios against their goals.
# A missed goal is reported, never turned into a failure; the script fails only when a
# benchmark could not be built or run.
#
# usage: bench/run_all.sh [build-dir]      (default: build-bench beside the checkout)
#   BENCH_PAIRS   rounds per benchmark (defaults: 15 start-up, 7 batch, 5 throughput, 3 hostile)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/../build-bench}"

bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target bench_startup bench_batch bench_output zarvo_encoder bench_quality

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/zarvo-bench-XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
bin="$build/bench/bin"
failed=0
# The offscreen platform's harmless warning would bury the figures.
run() {
  echo
  "$@" 2> >(grep -v 'propagateSizeHints' >&2) || { echo "  ($(basename "$1") could not run: exit $?)"; failed=1; }
}

echo "== $(date -u '+%F %T UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
run "$bin/bench_startup" "${BENCH_PAIRS:-15}"
run "$bin/bench_batch" "${BENCH_PAIRS:-7}" 200
run "$bin/bench_output" throughput "${BENCH_PAIRS:-5}" 1000000
run "$bin/bench_output" hostile "${BENCH_PAIRS:-3}" 32 256
run bash "$root/bench/quality/run.sh" "$build"
run bash "$root/bench/quality/drc.sh" "$build"
exit $failed
