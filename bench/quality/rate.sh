#!/usr/bin/env bash
# 44.1 kHz material to a 48 kHz stream two ways: zarvo.exe -rate 48000 resampling it itself, and
# `ffmpeg -ar 48000` writing a 48 kHz WAV that zarvo.exe then encodes. Both are decoded by ffmpeg
# with CRC checks (gain words ignored) and compared, aligned, with a reference made by a
# different resampler (soxr at 28-bit precision), so neither way is favoured by it.
#
# usage: bench/quality/rate.sh [build-dir]        (default: build)
#   RATE_SECONDS  length of each signal (default 10)
set -euo pipefail
seconds="${RATE_SECONDS:-10}"
source "$(dirname "$0")/common.sh" "${1:-}"

echo
echo "44.1 kHz in, 48 kHz out: SNR (dB) against a soxr reference; goal: -rate within 0.2 dB of ffmpeg -ar"
printf '%-8s %-7s %4s | %8s %10s | %7s %s\n' signal layout kbps "-rate" "ffmpeg -ar" diff "same bytes"
worst=99
for signal in music speech pink; do
  for case in "2 192" "2 448" "6 448"; do
    read -r channels kbps <<<"$case"
    layout=stereo; [ "$channels" = 6 ] && layout=5.1
    "$tool" make "$signal" "$channels" 44100 "$seconds" "$work/in"
    ffmpeg -nostdin -v error -y -i "$work/in.wav" -af aresample=48000:resampler=soxr:precision=28 \
      -f f32le "$work/ref.raw"
    ffmpeg -nostdin -v error -y -i "$work/in.wav" -ar 48000 -c:a pcm_f32le "$work/ar.wav"
    ours "$work/in.wav" "$work/rate.ac3" -b "$kbps" -rate 48000
    ours "$work/ar.wav" "$work/ar.ac3" -b "$kbps"
    note="$(decode "$work/rate.ac3" "$work/rate.raw")$(decode "$work/ar.ac3" "$work/ar.raw")"
    read -r snrRate snrAr _ < <("$tool" compare "$channels" 48000 "$work/ref.raw" "$work/rate.raw" "$work/ar.raw")
    diff="$(awk -v a="$snrRate" -v b="$snrAr" 'BEGIN{printf "%+.2f", a - b}')"
    worst="$(awk -v w="$worst" -v d="$diff" 'BEGIN{print (d < w) ? d : w}')"
    same=no; cmp -s "$work/rate.ac3" "$work/ar.ac3" && same=yes
    printf '%-8s %-7s %4s | %8.2f %10.2f | %7s %s%s\n' "$signal" "$layout" "$kbps" "$snrRate" "$snrAr" "$diff" "$same" "$note"
  done
done
echo
awk -v w="$worst" 'BEGIN{printf "worst difference %+.2f dB   [goal >= -0.20]%s\n", w, (w >= -0.2) ? "" : "  (goal missed)"}'
