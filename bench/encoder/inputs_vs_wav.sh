#!/usr/bin/env bash
# zarvo.exe on a 10-minute 5.1 FLAC against the same audio as WAV (448 kbit/s):
# the decoding of an input that is not WAV may cost at most 0.3 of the WAV's time.
# Also the start-up of a WAV encode (-h), which must not load FFmpeg's decoders.
#
# usage: bench/encoder/inputs_vs_wav.sh [build-dir] [repeats]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
repeats="${2:-3}"
zarvo="$build/bin/zarvo.exe"
seconds="${ZARVO_BENCH_SECONDS:-600}"
[ -x "$zarvo" ] || { echo "no $zarvo: build the zarvo_encoder target first" >&2; exit 1; }
command -v ffmpeg >/dev/null && [ -x /usr/bin/time ] || { echo "needs ffmpeg and /usr/bin/time" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# make_wav, run_once and best
source "$root/bench/encoder/common.sh"

make_wav 6 5.1 "$work/surround.wav"
ffmpeg -nostdin -v error -y -i "$work/surround.wav" -c:a flac "$work/surround.flac"
ffmpeg -nostdin -v error -y -i "$work/surround.wav" -c:a pcm_s24le -f matroska "$work/surround.mkv"
echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg); best of $repeats runs"
for ((r = 0; r < repeats; r++)); do
  run_once "$work/r.wav" "$work/wav.ac3" "$zarvo" -b 448 "$work/surround.wav" "$work/wav.ac3"
  run_once "$work/r.flac" "$work/flac.ac3" "$zarvo" -b 448 "$work/surround.flac" "$work/flac.ac3"
  run_once "$work/r.mkv" "$work/mkv.ac3" "$zarvo" -b 448 "$work/surround.mkv" "$work/mkv.ac3"
done
read -r wav wavm wavc < <(best "$work/r.wav")
read -r flac flacm flacc < <(best "$work/r.flac")
read -r mkv mkvm mkvc < <(best "$work/r.mkv")
same=no
cmp -s "$work/wav.ac3" "$work/flac.ac3" && same=yes
printf '\n%-16s %7s %7s %7s %6s\n' input "wall s" "cpu s" "MB" "/wav"
awk -v w="$wav" -v wm="$wavm" -v wc="$wavc" -v f="$flac" -v fm="$flacm" -v fc="$flacc" \
    -v k="$mkv" -v km="$mkvm" -v kc="$mkvc" 'BEGIN {
  printf "%-16s %7.2f %7.2f %7.1f %6.2f\n", "WAV 16-bit", w, wc, wm / 1024, 1
  printf "%-16s %7.2f %7.2f %7.1f %6.2f   (goal <= 1.30)\n", "FLAC 16-bit", f, fc, fm / 1024, f / w
  printf "%-16s %7.2f %7.2f %7.1f %6.2f\n", "MKV PCM 24-bit", k, kc, km / 1024, k / w }'
echo "FLAC output byte-identical to the WAV's: $same"

start="$(perf stat -r 20 -x, -e task-clock "$zarvo" -h 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }' || true)"
[ -n "$start" ] && echo "start-up (-h): ${start} ms task-clock (goal <= 20 ms)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
