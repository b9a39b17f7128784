#!/usr/bin/env bash
# zarvo.exe against `ffmpeg -c:a ac3` at the same bit rate: both decoded by ffmpeg with the
# gain words ignored (-drc_scale 0), aligned, and compared with the input. Prints SNR, the
# difference, the decoded bandwidth per case, then the average and worst difference, and the
# pre-echo before sharp clicks.
#
# usage: bench/quality/run.sh [build-dir]        (default: build)
#   QUALITY_SECONDS  length of each signal (default 5)
#   QUALITY_RATES    bit rates in kbit/s (default 96 192 320 448; any of 96..640)
#   QUALITY_SIGNALS  signals (default music speech pink; also white)
set -euo pipefail
seconds="${QUALITY_SECONDS:-5}"
rates="${QUALITY_RATES:-96 192 320 448}"
signals="${QUALITY_SIGNALS:-music speech pink}"
# $zarvo, $tool, $work, ours
source "$(dirname "$0")/common.sh" "${1:-}"
results="$work/results"

encode_both() { # wav kbps
  ours "$1" "$work/ours.ac3" -b "$2"
  ffmpeg -nostdin -v error -y -i "$1" -c:a ac3 -b:a "${2}k" "$work/ffmpeg.ac3"
  for name in ours ffmpeg; do
    ffmpeg -nostdin -v error -y -err_detect crccheck+bitstream -drc_scale 0 -i "$work/$name.ac3" -f f32le "$work/$name.raw" \
      2>"$work/$name.err"
  done
}

# A clean stream decodes without a word; anything the decoder said goes beside the figures.
complaints() {
  local name
  for name in ours ffmpeg; do
    [ -s "$work/$name.err" ] && printf '  (%s: decoder said %s)' "$name" "$(head -n 1 "$work/$name.err")"
  done
  return 0
}

layout() { case "$1" in 1) echo mono ;; 2) echo stereo ;; 6) echo 5.1 ;; esac; }

cat <<EOF
signals of $seconds s at 48 kHz. SNR in dB against the input; "in band": counting only the
spectrum below the narrower of the two decoded bandwidths (coding noise apart from the band
limit). Bandwidth in kHz: the highest band within 60 dB of the strongest, on the mean spectrum.
EOF
printf '\n%-7s %-6s %4s | %6s %6s %6s | %7s %7s %6s | %5s %5s %5s\n' signal layout kbps ours ffmpeg diff \
  "band us" "band ff" diff "bw us" "bw ff" "bw in"
for signal in $signals; do
  for channels in 1 2 6; do
    "$tool" make "$signal" "$channels" 48000 "$seconds" "$work/input"
    for kbps in $rates; do
      encode_both "$work/input.wav" "$kbps"
      read -r snr_o snr_f band_o band_f bw_o bw_f bw_i lag_o lag_f < <("$tool" compare "$channels" 48000 "$work/input.raw" "$work/ours.raw" "$work/ffmpeg.raw")
      note=""
      [ "$lag_o" = 256 ] && [ "$lag_f" = 256 ] || note="  (delay $lag_o / $lag_f samples, not 256)"
      note+="$(complaints)"
      printf '%-7s %-6s %4s | %6.2f %6.2f %+6.2f | %7.2f %7.2f %+6.2f | %5.1f %5.1f %5.1f%s\n' "$signal" \
        "$(layout "$channels")" "$kbps" "$snr_o" "$snr_f" "$(awk "BEGIN{print $snr_o - $snr_f}")" \
        "$band_o" "$band_f" "$(awk "BEGIN{print $band_o - $band_f}")" "$bw_o" "$bw_f" "$bw_i" "$note"
      echo "$signal $channels $kbps $snr_o $snr_f $bw_o $bw_f $band_o $band_f" >>"$results"
    done
  done
done

echo
awk '{ d = $4 - $5; sum += d; n++; if (n == 1 || d < worst) { worst = d; wcase = $1 " " $2 "ch " $3 } 
       b = $6 - $7; if (n == 1 || b < bw) { bw = b; bcase = $1 " " $2 "ch " $3 }
       i = $8 - $9; isum += i; if (n == 1 || i < iworst) { iworst = i; icase = $1 " " $2 "ch " $3 } }
     END { printf "SNR ours - ffmpeg: average %+.2f dB, worst %+.2f dB (%s)   [goal: average >= -0.5, worst >= -1.5]\n", sum / n, worst, wcase
           printf "in-band SNR ours - ffmpeg: average %+.2f dB, worst %+.2f dB (%s)\n", isum / n, iworst, icase
           printf "bandwidth ours - ffmpeg: narrowest %+.2f kHz (%s)   [goal: >= -1.0]\n", bw, bcase }' "$results"

echo
echo "pre-echo before clicks: error energy in the 5 ms before each attack, relative to the attack's first 5 ms (dB)"
printf '%-6s %4s | %7s %7s %6s | %s\n' layout kbps ours ffmpeg diff attacks
for channels in 1 2 6; do
  "$tool" make clicks "$channels" 48000 "$seconds" "$work/input"
  for kbps in 96 192 448; do
    encode_both "$work/input.wav" "$kbps"
    read -r pre_o pre_f attacks < <("$tool" preecho "$channels" 48000 "$work/input.raw" "$work/ours.raw" "$work/ffmpeg.raw")
    printf '%-6s %4s | %7.2f %7.2f %+6.2f | %s%s\n' "$(layout "$channels")" "$kbps" "$pre_o" "$pre_f" \
      "$(awk "BEGIN{print $pre_o - $pre_f}")" "$attacks" "$(complaints)"
  done
done
echo "(diff below 0: less pre-echo than ffmpeg; the block-switching goal is -3 dB at 192 kbit/s)"
