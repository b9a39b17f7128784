#!/usr/bin/env bash
# zarvo.exe (by default and with -s 1) against `ffmpeg -c:a ac3` at the same bit rates, judged by
# our ear model (bench_earmodel): Total NMR in dB (noise against the masking threshold, lower is
# better; below 0 the noise is masked on average), the same in 5 ms frames (where noise spread
# before an attack is not hidden by the attack: pre-echo), RDF (share of frames where some band's
# noise is above the mask by 1.5 dB), SNR and the decoded bandwidth. Every stream is decoded by ffmpeg
# with CRC checks and without the gain words, and aligned to the input. The stereo material is
# judged again downmixed to mono, where nothing couples and the bits per channel are the most, and
# resampled to 44.1 kHz, the rate of CDs, where the same bit rate gives each sample more bits.
#
# usage: bench/quality/ear.sh [build-dir] [--set tune|heldout|all] [--gst] [--only KIND...] [kbps...]
#   build-dir   where zarvo.exe and bench_earmodel are built (default: build); another build's
#               zarvo.exe can be judged with ZARVO=path/to/zarvo.exe
#   --set       the material: tune (default) is what the encoder may be tuned to; heldout is other
#               seeds and voices and another glockenspiel, kept for the final judgement. The 5.1 mixes
#               differ in their surrounds: film51 ambience, concert51 applause (both of their own),
#               upmix51 copies of the fronts, echo51 the fronts 15 ms later
#   --gst       also decodes our default streams with GStreamer's a52dec (liba52) and prints the
#               NMR difference from ffmpeg's decode (a second opinion on the decoder)
#   --only      only these kinds (ensemble piano harpsichord castanets applause speech pitchpipe
#               glockenspiel film51 concert51 upmix51 echo51)
#   kbps        the rates for every material (default: stereo 128 160 192 256, 5.1 256 320 384 448,
#               each stereo material's mono downmix at 96 128 192, and at 44.1 kHz 128 160 192 256)
#   EAR_SECONDS length of each material (default 8)
#   EAR_KEEP    a folder to keep every stream in (<set>-<kind>-<kbps>-<ours|s1|ffmpeg>.ac3), to look
#               closer: decode one, then `bench_earmodel compare 2 48000 input.raw decoded.raw --bands`
# The material is generated once into <build-dir>/bench/ear-material and remade when
# bench_earmodel is rebuilt. `bench_earmodel sanity` checks the model itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build"
if [ $# -gt 0 ] && [ -d "$1" ]; then build="$1"; shift; fi
build="$(cd "$build" && pwd)"
set_name=tune gst=0 only="" rates=""
while [ $# -gt 0 ]; do
  case "$1" in
    --set) set_name="$2"; shift 2 ;;
    --gst) gst=1; shift ;;
    --only) shift; while [ $# -gt 0 ] && [[ "$1" =~ ^[a-z] ]]; do only+=" $1"; shift; done ;;
    [0-9]*) rates+=" $1"; shift ;;
    *) echo "unknown argument $1 (see the header of $0)" >&2; exit 2 ;;
  esac
done
seconds="${EAR_SECONDS:-8}"
[ -z "${EAR_KEEP:-}" ] || mkdir -p "$EAR_KEEP"
zarvo="${ZARVO:-$build/bin/zarvo.exe}"
tool="$build/bench/bin/bench_earmodel"

echo "building zarvo.exe and bench_earmodel in $build"
cmake --build "$build" -j2 --target zarvo_encoder bench_earmodel >/dev/null
for program in ffmpeg espeak-ng; do
  command -v "$program" >/dev/null || { echo "$program is needed (bash scripts/deps.sh)" >&2; exit 1; }
done
[ -d /usr/share/sounds/alsa ] || echo "note: without alsa-utils' recordings the voices are all made by espeak-ng" >&2
[ "$gst" = 0 ] || command -v gst-launch-1.0 >/dev/null || { echo "--gst needs gst-launch-1.0" >&2; exit 1; }
"$tool" sanity >/dev/null || { echo "the ear model fails its own checks: $tool sanity" >&2; exit 1; }

materials="$build/bench/ear-material"
mkdir -p "$materials"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$root/bench/quality/generated.sh"

decode() { # ac3 raw name -> the decoder's first complaint into $work/name.err
  ffmpeg -nostdin -v error -y -err_detect crccheck+bitstream -drc_scale 0 -i "$1" -f f32le "$2" 2>"$work/$3.err" || true
}

encode() { # name wav kbps
  case "$1" in
    ffmpeg) ffmpeg -nostdin -v error -y -i "$2" -c:a ac3 -b:a "${3}k" "$work/$1.ac3" ;;
    ours) "$zarvo" -b "$3" "$2" "$work/$1.ac3" >"$work/zarvo.log" 2>&1 || { cat "$work/zarvo.log" >&2; exit 1; } ;;
    s1) "$zarvo" -s 1 -b "$3" "$2" "$work/$1.ac3" >"$work/zarvo.log" 2>&1 || { cat "$work/zarvo.log" >&2; exit 1; } ;;
  esac
}

judge() { # channels set kind wav kbps [sample rate] -> one table row; figures to $work/results
  local channels="$1" set="$2" kind="$3" wav="$4" kbps="$5" hz="${6:-48000}" name note="" gst_column=""
  declare -A f
  for name in ours s1 ffmpeg; do
    rm -f "$work/$name.ac3"
    encode "$name" "$wav" "$kbps"
    decode "$work/$name.ac3" "$work/$name.raw" "$name"
    f[$name]="$("$tool" compare "$channels" "$hz" "$work/input.raw" "$work/$name.raw" --line)"
    [ -s "$work/$name.err" ] && note+="  ($name: decoder said $(head -n 1 "$work/$name.err"))"
    [ "$(cut -d' ' -f5 <<<"${f[$name]}")" = 256 ] || note+="  ($name delay $(cut -d' ' -f5 <<<"${f[$name]}"))"
    [ -z "${EAR_KEEP:-}" ] || cp "$work/$name.ac3" "$EAR_KEEP/$set-$kind-$kbps-$name.ac3"
  done
  read -r nmr_o rdf_o snr_o bw_o _ short_o <<<"${f[ours]}"
  read -r nmr_s rdf_s snr_s _ _ short_s <<<"${f[s1]}"
  read -r nmr_f rdf_f snr_f bw_f _ short_f <<<"${f[ffmpeg]}"
  if [ "$gst" = 1 ]; then
    gst-launch-1.0 -q filesrc location="$work/ours.ac3" ! ac3parse ! a52dec ! audioconvert ! \
      audio/x-raw,format=F32LE ! wavenc ! filesink location="$work/gst.wav"
    ffmpeg -nostdin -v error -y -i "$work/gst.wav" -f f32le "$work/gst.raw"
    read -r nmr_g _ <<<"$("$tool" compare "$channels" "$hz" "$work/input.raw" "$work/gst.raw" --line)"
    gst_column="$(printf ' | %+5.2f' "$(awk "BEGIN{print $nmr_g - $nmr_o}")")"
  fi
  printf '%-12s %4s | %6.2f %6.2f %+6.2f | %6.2f %6.2f %+6.2f | %5.1f %5.1f | %4.1f %4.1f | %4.1f %4.1f | %6.2f %+6.2f %+6.2f %5.1f %4.1f%s%s\n' \
    "$kind" "$kbps" "$nmr_o" "$nmr_f" "$(awk "BEGIN{print $nmr_o - $nmr_f}")" \
    "$short_o" "$short_f" "$(awk "BEGIN{print $short_o - $short_f}")" "$rdf_o" "$rdf_f" "$snr_o" "$snr_f" \
    "$bw_o" "$bw_f" "$nmr_s" "$(awk "BEGIN{print $nmr_s - $nmr_o}")" "$(awk "BEGIN{print $short_s - $short_o}")" \
    "$rdf_s" "$snr_s" "$gst_column" "$note"
  echo "$set $channels $kbps $kind $nmr_o $nmr_f $nmr_s $short_o $short_f $short_s $hz" >>"$work/results"
}

mono_of() { # wav -> prints the path of its mono downmix, made if missing or older
  local mono="${1%.wav}-mono.wav"
  [ "$mono" -nt "$1" ] || ffmpeg -nostdin -v error -y -i "$1" -ac 1 "$mono"
  echo "$mono"
}

at_44k() { # wav -> prints the path of it resampled to 44.1 kHz, made if missing or older
  local out="${1%.wav}-44k.wav"
  [ "$out" -nt "$1" ] || ffmpeg -nostdin -v error -y -i "$1" -ar 44100 "$out"
  echo "$out"
}

run_set() { # set
  local list="$tune_material" entry kind seed channels kbps wav stereo=()
  [ "$1" = heldout ] && list="$heldout_material"
  echo
  echo "== $1 set: $seconds s per material"
  printf '%-12s %4s | %6s %6s %6s | %6s %6s %6s | %5s %5s | %4s %4s | %4s %4s | %6s %6s %6s %5s %4s%s\n' material kbps \
    "NMR us" ffmpeg diff "5ms us" ffmpeg diff "RDF us" ff "SNR" ff "bw" ff "-s1" "NMR" "5ms" "RDF" "SNR" \
    "$([ "$gst" = 1 ] && echo ' | gst-ff')"
  for entry in $list; do
    IFS=: read -r kind seed <<<"$entry"
    [ -z "$only" ] || [[ " $only " == *" $kind "* ]] || continue
    wav="$(material "$1" "$kind" "$seed")"
    channels=2; [[ "$kind" == *51 ]] && channels=6
    ffmpeg -nostdin -v error -y -i "$wav" -f f32le "$work/input.raw"
    for kbps in ${rates:-$([ "$channels" = 6 ] && echo 256 320 384 448 || echo 128 160 192 256)}; do
      judge "$channels" "$1" "$kind" "$wav" "$kbps"
    done
    [ "$channels" = 2 ] && stereo+=("$kind:$wav")
  done
  [ ${#stereo[@]} -gt 0 ] && echo "-- the stereo material downmixed to mono"
  for entry in "${stereo[@]}"; do
    kind="${entry%%:*}" wav="$(mono_of "${entry#*:}")"
    ffmpeg -nostdin -v error -y -i "$wav" -f f32le "$work/input.raw"
    for kbps in ${rates:-96 128 192}; do
      judge 1 "$1" "$kind" "$wav" "$kbps"
    done
  done
  [ ${#stereo[@]} -gt 0 ] && echo "-- the stereo material at 44.1 kHz"
  for entry in "${stereo[@]}"; do
    kind="${entry%%:*}" wav="$(at_44k "${entry#*:}")"
    ffmpeg -nostdin -v error -y -i "$wav" -f f32le "$work/input.raw"
    for kbps in ${rates:-128 160 192 256}; do
      judge 2 "$1" "$kind" "$wav" "$kbps" 44100
    done
  done
}

cat <<EOF
Total NMR in dB in the ear model's 43 ms frames ("NMR") and in 5 ms frames ("5ms"); lower is
better, "diff" = ours - ffmpeg (below 0 ours is better). RDF: % of frames with an audible band.
SNR in dB, bandwidth in kHz. "-s1": ours with block switching: its NMR, then its NMR and 5 ms NMR
minus ours without, its RDF and SNR. "gst-ff": NMR of our default stream decoded by GStreamer's
a52dec minus decoded by ffmpeg.
EOF
case "$set_name" in
  tune) run_set tune ;;
  heldout) run_set heldout ;;
  all) run_set tune; run_set heldout ;;
  *) echo "--set is tune, heldout or all" >&2; exit 2 ;;
esac

echo
echo "per set, layout and rate: mean and worst (material) of NMR ours - ffmpeg, of 5 ms NMR ours - ffmpeg,"
echo "and of ours with -s 1 - ours without, in NMR and in 5 ms NMR"
echo "[goals: worst ours - ffmpeg <= +0.5; mean <= -1 at stereo 160-256 and 5.1 320-448; -s 1 worst <= +0.5]"
awk '{ key = $1 " " ($2 == 6 ? "5.1" : $2 == 1 ? "mono" : $11 == 44100 ? "st 44.1k" : "stereo") " " sprintf("%4d", $3); n[key]++
       v[1] = $5 - $6; v[2] = $8 - $9; v[3] = $7 - $5; v[4] = $10 - $8
       for (i = 1; i <= 4; i++) { sum[key, i] += v[i]; if (n[key] == 1 || v[i] > worst[key, i]) { worst[key, i] = v[i]; wk[key, i] = $4 } }
       stereo48 = $2 == 2 && $11 == 48000
       if (stereo48 && $3 == 160) { o160[$1] += $5; c160[$1]++ }
       if (stereo48 && $3 == 192) { f192[$1] += $6; c192[$1]++ }
       if (stereo48 && $4 == "castanets") { click[$1] += $10 - $8; clicks[$1]++ } }
     END { for (k in n) { line = sprintf("%-21s", k)
             for (i = 1; i <= 4; i++) line = line sprintf(" | %+6.2f %+6.2f %-11s", sum[k, i] / n[k], worst[k, i], substr(wk[k, i], 1, 11))
             print line }
           for (s in o160) if (c192[s] == c160[s])
             printf "%s: mean NMR of ours at 160 kbit/s %.2f dB, of ffmpeg at 192 kbit/s %.2f dB (goal beyond: ours at 160 <= ffmpeg at 192)\n",
                    s, o160[s] / c160[s], f192[s] / c192[s]
           for (s in click)
             printf "%s: castanets, 5 ms NMR of -s 1 minus without, mean over the rates %+.2f dB (goal: <= -3)\n", s, click[s] / clicks[s] }' "$work/results" | sort
