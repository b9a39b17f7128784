#!/usr/bin/env bash
# The strategy switches of zarvo.exe in figures, against `ffmpeg -c:a ac3` where it has an
# answer: pre-echo with block switching (-s 1), variable bit rate (-q), variable bandwidth
# (-w -2) and fast bit allocation (-fba 1). Every stream is decoded by ffmpeg with CRC checks on;
# the gain per DRC profile is bench/quality/drc.sh.
#
# usage: bench/quality/switches.sh [build-dir]        (default: build)
#   SWITCHES_SECONDS      length of the signals (default 10)
#   SWITCHES_FBA_SECONDS  length of the music the -fba timing encodes (default 600)
set -euo pipefail
seconds="${SWITCHES_SECONDS:-10}"
source "$(dirname "$0")/common.sh" "${1:-}"
layout() { case "$1" in 1) echo mono ;; 2) echo stereo ;; 6) echo 5.1 ;; esac; }

echo
echo "block switching: error energy in the 5 ms before each click relative to its first 5 ms (dB)"
printf '%-6s %4s | %7s %7s %7s | %9s %s\n' layout kbps "-s 0" "-s 1" ffmpeg "-s 1 - ff" attacks
for channels in 1 2 6; do
  "$tool" make clicks "$channels" 48000 "$seconds" "$work/clicks"
  for kbps in 96 192 448; do
    ffmpeg -nostdin -v error -y -i "$work/clicks.wav" -c:a ac3 -b:a "${kbps}k" "$work/ff.ac3"
    note="$(decode "$work/ff.ac3" "$work/ff.raw")"
    ours "$work/clicks.wav" "$work/s0.ac3" -b "$kbps" -s 0
    note+="$(decode "$work/s0.ac3" "$work/s0.raw")"
    ours "$work/clicks.wav" "$work/s1.ac3" -b "$kbps" -s 1
    note+="$(decode "$work/s1.ac3" "$work/s1.raw")"
    read -r p0 pf attacks < <("$tool" preecho "$channels" 48000 "$work/clicks.raw" "$work/s0.raw" "$work/ff.raw")
    read -r p1 _ _ < <("$tool" preecho "$channels" 48000 "$work/clicks.raw" "$work/s1.raw" "$work/ff.raw")
    printf '%-6s %4s | %7.2f %7.2f %7.2f | %+9.2f %s%s\n' "$(layout "$channels")" "$kbps" "$p0" "$p1" "$pf" \
      "$(awk "BEGIN{print $p1 - $pf}")" "$attacks" "$note"
  done
done
echo "(goal: -s 1 at least 3 dB below ffmpeg at 192 kbit/s)"

echo
echo "variable bit rate on silence, music, loud noise ($seconds s stereo): mean rate and frame sizes"
"$tool" make silence-music-noise 2 48000 "$seconds" "$work/smn"
printf '%5s | %9s %6s %6s %6s\n' "-q" "mean kbps" frames min max
for q in 50 250 500 900; do
  ours "$work/smn.wav" "$work/q.ac3" -q "$q"
  mean="$(grep -o 'mean bit rate [0-9.]*' "$work/zarvo.log" | awk '{print $4}')"
  note="$(decode "$work/q.ac3" "$work/q.raw")"
  read -r frames low high sizes < <("$tool" frames "$work/q.ac3")
  printf '%5s | %9s %6s %6s %6s   (%s sizes)%s\n' "$q" "$mean" "$frames" "$low" "$high" "$sizes" "$note"
done

echo
echo "variable bandwidth (-w -2) at 96 kbit/s stereo against the automatic bandwidth: SNR and decoded bandwidth"
printf '%-20s | %7s %7s | %6s %6s\n' signal "SNR -1" "SNR -2" "bw -1" "bw -2"
for signal in music silence-music-noise speech; do
  "$tool" make "$signal" 2 48000 "$seconds" "$work/in"
  ours "$work/in.wav" "$work/w1.ac3" -b 96
  note="$(decode "$work/w1.ac3" "$work/w1.raw")"
  ours "$work/in.wav" "$work/w2.ac3" -b 96 -w -2
  note+="$(decode "$work/w2.ac3" "$work/w2.raw")"
  read -r s1 s2 _ _ b1 b2 _ < <("$tool" compare 2 48000 "$work/in.raw" "$work/w1.raw" "$work/w2.raw")
  printf '%-20s | %7.2f %7.2f | %6.1f %6.1f%s\n' "$signal" "$s1" "$s2" "$b1" "$b2" "$note"
done

echo
long="${SWITCHES_FBA_SECONDS:-600}"
echo "fast bit allocation: one thread, $long s of music, 192 kbit/s stereo (best of 5 runs)"
"$tool" make music 2 48000 "$long" "$work/long"
sync # the fresh file's write-back would slow whichever runs first
once() { # output switches... -> wall time in seconds
  local out="$1" start; shift
  rm -f "$out"
  start="$(date +%s.%N)"
  "$zarvo" -threads 1 -b 192 "$@" "$work/long.wav" "$out" >/dev/null 2>&1
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN{print b - a}'
}
# The two modes take turns, so that a busy moment does not fall on one of them only.
t0=999; t1=999
for _ in 1 2 3 4 5; do
  t0="$(awk -v a="$t0" -v b="$(once "$work/f0.ac3" -fba 0)" 'BEGIN{print (b < a) ? b : a}')"
  t1="$(awk -v a="$t1" -v b="$(once "$work/f1.ac3" -fba 1)" 'BEGIN{print (b < a) ? b : a}')"
done
note="$(decode "$work/f0.ac3" "$work/f0.raw")$(decode "$work/f1.ac3" "$work/f1.raw")"
read -r snr0 snr1 _ < <("$tool" compare 2 48000 "$work/long.raw" "$work/f0.raw" "$work/f1.raw")
printf 'time -fba 0 %.3f s, -fba 1 %.3f s: ratio %.2f   [goal <= 0.85]\n' "$t0" "$t1" "$(awk "BEGIN{print $t1 / $t0}")"
printf 'SNR -fba 0 %.2f dB, -fba 1 %.2f dB: %+.2f dB   [goal >= -1.0]%s\n' "$snr0" "$snr1" "$(awk "BEGIN{print $snr1 - $snr0}")" "$note"
