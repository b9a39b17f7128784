#!/usr/bin/env bash
# zarvo.exe against the ffmpeg command line on 10-minute stereo and 5.1 WAVs at
# 384 and 448 kbit/s: wall time and peak memory, and their ratios to ffmpeg's.
#
# usage: bench/encoder/vs_ffmpeg.sh [build-dir] [repeats]
#   build-dir  where zarvo.exe was built (default: build), in <build-dir>/bin
#   repeats    runs per measurement; the fastest counts (default: 3)
#   ZARVO_BEFORE  another build's zarvo.exe (today's main, say): its one-thread time is
#              measured in the same rounds and our one-thread time divided by it
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
repeats="${2:-3}"
zarvo="$build/bin/zarvo.exe"
seconds="${ZARVO_BENCH_SECONDS:-600}"

[ -x "$zarvo" ] || { echo "no $zarvo: build the zarvo_encoder target first" >&2; exit 1; }
need=()
command -v ffmpeg >/dev/null || need+=(ffmpeg)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing ${need[*]} (for this benchmark only)"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null ||
    { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; }
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# make_wav, run_once and best
source "$root/bench/encoder/common.sh"

# Two one-thread encodes side by side: what two cores give at best on this machine.
pair() { # wav kbps
  local start end
  start="$(date +%s.%N)"
  rm -f "$work/p1.ac3" "$work/p2.ac3"
  "$zarvo" -b "$2" -threads 1 "$1" "$work/p1.ac3" >/dev/null &
  "$zarvo" -b "$2" -threads 1 "$1" "$work/p2.ac3" >/dev/null
  wait
  end="$(date +%s.%N)"
  awk "BEGIN{printf \"%.2f\", $end - $start}"
}

make_wav 2 stereo "$work/stereo.wav"
make_wav 6 5.1 "$work/surround.wav"
echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg); best of $repeats runs"
printf '\n%-9s %4s | %7s %7s %7s | %5s %5s | %6s %6s | %6s %6s %6s | %5s %5s | %7s %s\n' \
  file kbps "ff s" "z1 s" "zN s" "1/ff" "N/ff" "ff cpu" "z1 cpu" "ff MB" "z1 MB" "zN MB" "1/ff" "N/ff" ceiling "1 = N"
for file in stereo surround; do
  for kbps in 384 448; do
    wav="$work/$file.wav"
    rm -f "$work"/r.*
    # Rounds interleave the three encoders so that a busy moment hits them alike.
    for ((r = 0; r < repeats; r++)); do
      run_once "$work/r.ff" "$work/ff.ac3" ffmpeg -nostdin -v error -y -i "$wav" -c:a ac3 -b:a "${kbps}k" "$work/ff.ac3"
      run_once "$work/r.z1" "$work/z1.ac3" "$zarvo" -b "$kbps" -threads 1 "$wav" "$work/z1.ac3"
      run_once "$work/r.zn" "$work/zn.ac3" "$zarvo" -b "$kbps" "$wav" "$work/zn.ac3"
    done
    read -r ff ffm ffc < <(best "$work/r.ff")
    read -r z1 z1m z1c < <(best "$work/r.z1")
    read -r zn znm _ < <(best "$work/r.zn")
    same=no
    cmp -s "$work/z1.ac3" "$work/zn.ac3" && same=yes
    both="$(pair "$wav" "$kbps")"
    awk -v f="$file" -v k="$kbps" -v ff="$ff" -v z1="$z1" -v zn="$zn" -v ffc="$ffc" -v z1c="$z1c" \
        -v ffm="$ffm" -v z1m="$z1m" -v znm="$znm" -v both="$both" -v same="$same" 'BEGIN {
      printf "%-9s %4s | %7.2f %7.2f %7.2f | %5.2f %5.2f | %6.2f %6.2f | %6.1f %6.1f %6.1f | %5.2f %5.2f | %6.2fx %s\n",
        f, k, ff, z1, zn, z1 / ff, zn / ff, ffc, z1c, ffm / 1024, z1m / 1024, znm / 1024, z1m / ffm, znm / ffm,
        2 * z1 / both, same }'
  done
done
if [ -n "${ZARVO_BEFORE:-}" ]; then
  printf '\n%-9s %4s | %9s %9s | %5s\n' file kbps "before s" "z1 s" "z1/before"
  for file in stereo surround; do
    for kbps in 384 448; do
      rm -f "$work"/r.*
      for ((r = 0; r < repeats; r++)); do
        run_once "$work/r.zb" "$work/zb.ac3" "$ZARVO_BEFORE" -b "$kbps" -threads 1 "$work/$file.wav" "$work/zb.ac3"
        run_once "$work/r.z1" "$work/z1.ac3" "$zarvo" -b "$kbps" -threads 1 "$work/$file.wav" "$work/z1.ac3"
      done
      read -r zb _ _ < <(best "$work/r.zb")
      read -r z1 _ _ < <(best "$work/r.z1")
      awk -v f="$file" -v k="$kbps" -v zb="$zb" -v z1="$z1" 'BEGIN { printf "%-9s %4s | %9.2f %9.2f | %5.2f\n", f, k, zb, z1, z1 / zb }'
    done
  done
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
cat <<'NOTE'

Times are the best of the rounds. 1/ff, N/ff: wall time (then peak RSS) of
zarvo.exe with -threads 1 and with its default (one thread per core), divided by
ffmpeg's. cpu: user + system seconds. ceiling: the speed-up that two one-thread
encodes running at once reach on this machine, the most a parallel encode can
hope for. 1 = N: the two outputs are byte-identical.
NOTE
