#!/usr/bin/env bash
# zarvo.exe on films' audio: 5.1 FLAC, DTS, E-AC-3 (MKV), TrueHD (MKA) and AAC (M4A)
# made from a WAV of noise and tones, 10 and 60 minutes long, at 448 kbit/s, against
#   ffmpeg -i IN -map 0:a:0 -c:a ac3 -b:a 448k      (an encode on the same input)
#   ffmpeg -i IN -map 0:a:0 -f null -                (the decode alone: the floor)
# and -dnorm auto against the same run without it. Prints wall time, peak RSS and the
# ratios, when the 50 % progress line came (as a share of the run's wall time), and
# how much of $TMPDIR a run used (on a 64 MB tmpfs when it can mount one).
#
# usage: bench/encoder/films.sh [build-dir] [repeats]
#   ZARVO_BENCH_MINUTES   lengths to measure (default "10 60")
#   ZARVO_BENCH_MATERIAL  a folder that keeps the generated inputs between runs
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
repeats="${2:-1}"
zarvo="$build/bin/zarvo.exe"
minutes="${ZARVO_BENCH_MINUTES:-10 60}"
[ -x "$zarvo" ] || { echo "no $zarvo: build the zarvo_encoder target first" >&2; exit 1; }
command -v ffmpeg >/dev/null && [ -x /usr/bin/time ] || { echo "needs ffmpeg and /usr/bin/time" >&2; exit 1; }

work="$(mktemp -d)"
tmp="$work/tmp"
mkdir -p "$tmp"
mounted=no
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64m tmpfs "$tmp" 2>/dev/null; then mounted=yes; fi
trap '[ "$mounted" = yes ] && umount "$tmp"; rm -rf "$work"' EXIT
material="${ZARVO_BENCH_MATERIAL:-$work}"
mkdir -p "$material"
# make_wav, run_once and best
source "$root/bench/encoder/common.sh"

# kind extension ffmpeg-arguments
kinds=("FLAC flac -c:a flac"
       "DTS dts -c:a dca -b:a 1509k -strict -2"
       "E-AC-3 mkv -c:a eac3 -b:a 640k"
       "TrueHD mka -c:a truehd -strict -2"
       "AAC m4a -c:a aac -b:a 384k")

make_inputs() { # minutes
  seconds=$(($1 * 60))
  local wav="$material/s$1.wav" k kind ext args
  [ -f "$wav" ] || make_wav 6 5.1 "$wav"
  for k in "${kinds[@]}"; do
    read -r kind ext args <<<"$k"
    # shellcheck disable=SC2086
    [ -f "$material/s$1.$ext" ] || ffmpeg -nostdin -v error -y -i "$wav" $args "$material/s$1.$ext"
  done
}

# Our run with its progress lines timed: prints "wall-s peak-KB half-share tmp-KB".
ours_timed() { # input output args...
  local in="$1" out="$2"
  shift 2
  rm -f "$out"
  local start half
  start=$(date +%s%N)
  half=$( { TMPDIR="$tmp" /usr/bin/time -f "%e %M" -o "$work/time" "$zarvo" "$@" "$in" "$out" 2>"$work/err" ||
            { cat "$work/err" >&2; exit 1; }; } |
          while IFS= read -r line; do
            [ "$line" = "progress: 50%" ] && echo $(( $(date +%s%N) - start ))
            # the most $TMPDIR held while the run went on
            du -sk "$tmp" | cut -f1 >>"$work/tmpuse"
          done | head -1)
  local end=$(( $(date +%s%N) - start ))
  read -r wall peak <"$work/time"
  local used
  used=$(sort -n "$work/tmpuse" | tail -1)
  rm -f "$work/tmpuse"
  awk -v w="$wall" -v p="$peak" -v h="${half:-0}" -v e="$end" -v u="${used:-0}" \
      'BEGIN { printf "%s %s %.2f %s\n", w, p, h / e, u }'
}

echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg); TMPDIR on a 64 MB tmpfs: $mounted; best of $repeats"
printf '\n%-16s %7s %6s %7s %7s %7s %6s %6s %6s %7s\n' input "ours s" "MB" "ff-enc" "ff-dec" "dnorm" "/enc" "/dec" "dnorm" "50% at"
for m in $minutes; do
  make_inputs "$m"
  for k in "WAV wav" "${kinds[@]}"; do
    read -r kind ext _ <<<"$k"
    in="$material/s$m.$ext"
    : >"$work/ours"; : >"$work/auto"; : >"$work/enc"; : >"$work/dec"; : >"$work/half"
    for ((r = 0; r < repeats; r++)); do
      read -r w p h u < <(ours_timed "$in" "$work/o.ac3" -b 448)
      echo "$w $p 0" >>"$work/ours"
      echo "$h $u" >>"$work/half"
      read -r w p _ _ < <(ours_timed "$in" "$work/a.ac3" -b 448 -dnorm auto)
      echo "$w $p 0" >>"$work/auto"
      run_once "$work/enc" "$work/f.ac3" ffmpeg -nostdin -v error -y -i "$in" -map 0:a:0 -c:a ac3 -b:a 448k "$work/f.ac3"
      run_once "$work/dec" "$work/none" ffmpeg -nostdin -v error -i "$in" -map 0:a:0 -f null -
    done
    read -r ours mem _ < <(best "$work/ours")
    read -r auto _ _ < <(best "$work/auto")
    read -r enc _ _ < <(best "$work/enc")
    read -r dec _ _ < <(best "$work/dec")
    read -r half used < <(sort -n "$work/half" | tail -1)
    awk -v n="$kind ${m}min" -v o="$ours" -v mem="$mem" -v e="$enc" -v d="$dec" -v a="$auto" -v h="$half" -v u="$used" \
      'BEGIN { printf "%-16s %7.2f %6.0f %7.2f %7.2f %7.2f %6.2f %6.2f %6.2f %7.2f  tmp %d KB\n",
               n, o, mem / 1024, e, d, a, o / e, o / d, a / o, h, u }'
  done
done
echo
echo "goals: /dec (ours over ffmpeg's decode alone) <= 1.2; dnorm (-dnorm auto over without) <= 1.3;"
echo "       the 50% line between 0.35 and 0.65 of the run; tmp 0 KB."
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
