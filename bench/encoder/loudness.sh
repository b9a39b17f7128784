#!/usr/bin/env bash
# -dnorm auto measured three ways:
#  1. ffmpeg's ebur128 filter as a second opinion on generated music, speech, a film-like 5.1
#     mix and a loud music master: the dialogue level written (read from the bitstream) should
#     be round(-I) of ffmpeg's integrated loudness, held to 1..31, every file;
#  2. the DRC profiles at the measured level: the loudness a decoder loses or gains when it
#     applies the gain words (-drc_scale 1 against 0) should be near 0 dB, against -dnorm 31;
#  3. the time -dnorm auto adds to a 10-minute 5.1 encode on one thread (goal: at most 15 %).
#
# usage: bench/encoder/loudness.sh [build-dir] [repeats]   (defaults: build, 3)
set -euo pipefail
repeats="${2:-3}"
seconds="${ZARVO_BENCH_SECONDS:-600}"
source "$(dirname "$0")/../quality/common.sh" "${1:-}"

# The first frame's dialnorm (bsi after the 5 bytes of syncinfo: bsid, bsmod, acmod, the
# mix fields acmod calls for, lfeon, dialnorm).
dialnorm() {
  python3 - "$1" <<'PY'
import sys
b = open(sys.argv[1], 'rb').read(16)
bits = ''.join(f'{x:08b}' for x in b[5:])
acmod = int(bits[8:11], 2)
at = 11 + (2 if acmod & 1 and acmod != 1 else 0) + (2 if acmod & 4 else 0) + (2 if acmod == 2 else 0) + 1
print(int(bits[at:at + 5], 2))
PY
}

# ffmpeg's integrated loudness of a file (LUFS), from its summary.
ffmpeg_lufs() {
  ffmpeg -nostdin -nostats -hide_banner -i "$1" ${2:+-drc_scale} ${2:+"$2"} -af ebur128 -f null - 2>&1 |
    awk '/Integrated loudness:/ { getline; print $2 }' | tail -1
}
ffmpeg_decoded_lufs() { # ac3 drc-scale
  ffmpeg -nostdin -v error -y -drc_scale "$2" -i "$1" -c:a pcm_f32le "$work/decoded.wav"
  ffmpeg_lufs "$work/decoded.wav"
}

echo "generating 60 s of music, speech, a film-like 5.1 mix and a loud music master"
"$tool" make music 2 48000 60 "$work/music" >/dev/null
"$tool" make speech 2 48000 60 "$work/speech" >/dev/null
"$tool" make speech 6 48000 60 "$work/voice51" >/dev/null
"$tool" make music 6 48000 60 "$work/score51" >/dev/null
# Dialogue over a score 12 dB down, the whole 8 dB down: a quiet film.
ffmpeg -nostdin -v error -y -i "$work/voice51.wav" -i "$work/score51.wav" -filter_complex \
  "[1]volume=-12dB[s];[0][s]amix=inputs=2:normalize=0,volume=-8dB" -c:a pcm_f32le "$work/film51.wav"
# The music pushed 16 dB into a limiter: a loud master.
ffmpeg -nostdin -v error -y -i "$work/music.wav" -af "volume=16dB,alimiter=limit=0.89:level=false" \
  -c:a pcm_f32le "$work/master.wav"

printf '\n%-8s %-34s %10s %8s %9s\n' file "zarvo.exe -dnorm auto" "ffmpeg I" dialnorm expected
mismatches=0
for name in music speech film51 master; do
  rm -f "$work/out.ac3"
  line="$("$zarvo" -dnorm auto "$work/$name.wav" "$work/out.ac3" | grep '^loudness:')"
  written="$(dialnorm "$work/out.ac3")"
  theirs="$(ffmpeg_lufs "$work/$name.wav")"
  expected="$(awk -v i="$theirs" 'BEGIN { d = int(-i + 0.5); if (d < 1) d = 1; if (d > 31) d = 31; print d }')"
  mark=""; [ "$written" = "$expected" ] || { mark="  (differs)"; mismatches=$((mismatches + 1)); }
  printf '%-8s %-34s %10s %8s %9s%s\n' "$name" "${line#loudness: }" "$theirs" "$written" "$expected" "$mark"
done
echo "dialnorm differs from round(-I) of ffmpeg's on $mismatches of 4 files (goal: 0)"

echo
echo "DRC: loudness change when the gain words are applied (ffmpeg -drc_scale 1 against 0), dB"
printf '%-8s %-16s %14s %14s\n' file profile "-dnorm auto" "-dnorm 31"
for pair in "film51 3 Film Standard" "film51 2 Film Light" "master 1 Music Standard" "master 0 Music Light"; do
  read -r name profile label <<<"$pair"
  gains=()
  for dnorm in auto 31; do
    rm -f "$work/out.ac3"
    "$zarvo" -dynrng "$profile" -dnorm "$dnorm" "$work/$name.wav" "$work/out.ac3" >/dev/null
    on="$(ffmpeg_decoded_lufs "$work/out.ac3" 1)"
    off="$(ffmpeg_decoded_lufs "$work/out.ac3" 0)"
    gains+=("$(awk -v a="$on" -v b="$off" 'BEGIN { printf "%+.1f", a - b }')")
  done
  printf '%-8s %-16s %14s %14s\n' "$name" "$label" "${gains[0]}" "${gains[1]}"
done

echo
echo "time: $seconds s of 5.1 (pink noise and a tone), 448 kbit/s, -threads 1, best of $repeats"
ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=d=$seconds:c=pink:r=48000:a=0.25:seed=1" \
  -f lavfi -i "sine=f=330:r=48000:d=$seconds" -filter_complex \
  "[0][1]amix=inputs=2:normalize=0,pan=5.1|c0=c0|c1=0.9*c0|c2=0.8*c0|c3=0.5*c0|c4=0.7*c0|c5=0.6*c0" \
  -c:a pcm_s16le "$work/long.wav"
declare -A wall cpu
for dnorm in 31 auto; do
  : >"$work/times"
  for ((i = 0; i < repeats; i++)); do
    rm -f "$work/out.ac3"
    /usr/bin/time -f "%e %U %S" -o "$work/t" "$zarvo" -threads 1 -b 448 -dnorm "$dnorm" "$work/long.wav" "$work/out.ac3" >/dev/null
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/t" >>"$work/times"
  done
  wall[$dnorm]="$(sort -n "$work/times" | head -1 | cut -d' ' -f1)"
  cpu[$dnorm]="$(sort -n -k2 "$work/times" | head -1 | cut -d' ' -f2)"
done
awk -v w0="${wall[31]}" -v w1="${wall[auto]}" -v c0="${cpu[31]}" -v c1="${cpu[auto]}" 'BEGIN {
  printf "-dnorm 31:   %.2f s wall, %.2f s CPU\n", w0, c0
  printf "-dnorm auto: %.2f s wall, %.2f s CPU\n", w1, c1
  printf "added: %+.1f %% wall, %+.1f %% CPU (goal: at most 15 %%)\n", 100 * (w1 / w0 - 1), 100 * (c1 / c0 - 1) }'
