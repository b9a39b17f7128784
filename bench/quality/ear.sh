#!/usr/bin/env bash
# zarvo.exe (by default and with -s 1) against `ffmpeg -c:a ac3` at the same bit rates, judged by
# our ear model (bench_earmodel): Total NMR in dB (noise against the masking threshold, lower is
# better; below 0 the noise is masked on average), RDF (share of frames where some band's noise
# is above the mask by 1.5 dB), SNR and the decoded bandwidth. Every stream is decoded by ffmpeg
# with CRC checks and without the gain words, and aligned to the input.
#
# usage: bench/quality/ear.sh [build-dir] [--set tune|heldout|all] [--gst] [--only KIND...] [kbps...]
#   build-dir   where zarvo.exe and bench_earmodel are built (default: build); another build's
#               zarvo.exe can be judged with ZARVO=path/to/zarvo.exe
#   --set       the material: tune (default) is what the encoder may be tuned to; heldout is other
#               seeds and voices, a glockenspiel and another 5.1 mix, kept for the final judgement
#   --gst       also decodes our default streams with GStreamer's a52dec (liba52) and prints the
#               NMR difference from ffmpeg's decode (a second opinion on the decoder)
#   --only      only these kinds (ensemble piano harpsichord castanets applause speech pitchpipe
#               glockenspiel film51 concert51)
#   kbps        the rates for every material (default: stereo 128 160 192 256, 5.1 256 320 384 448)
#   EAR_SECONDS length of each material (default 8)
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
zarvo="${ZARVO:-$build/bin/zarvo.exe}"
tool="$build/bench/bin/bench_earmodel"

echo "building zarvo.exe and bench_earmodel in $build"
cmake --build "$build" -j2 --target zarvo_encoder bench_earmodel >/dev/null
for program in ffmpeg espeak-ng; do
  command -v "$program" >/dev/null || { echo "$program is needed (bash scripts/deps.sh)" >&2; exit 1; }
done
[ "$gst" = 0 ] || command -v gst-launch-1.0 >/dev/null || { echo "--gst needs gst-launch-1.0" >&2; exit 1; }
"$tool" sanity >/dev/null || { echo "the ear model fails its own checks: $tool sanity" >&2; exit 1; }

# kind:seed per set; the voices are espeak-ng voice:words-per-minute:pitch.
tune_material="ensemble:1 piano:1 harpsichord:1 castanets:1 applause:1 speech:1 pitchpipe:1 film51:1"
heldout_material="ensemble:7 piano:7 harpsichord:7 castanets:7 applause:7 speech:7 glockenspiel:7 concert51:7"
tune_voices="en-us:165:50 en+f3:145:75 en-gb-scotland:125:40 en+m2:190:35"
heldout_voices="en+m3:175:30 de+f2:150:60 en-us+klatt:135:55 en+f4:200:80"
sentences=("A bright morning followed the long night, and the ferry left the harbour on time."
  "Nobody expected the weather to change so quickly, said the old captain."
  "Six thin violins played while the children shouted from the square."
  "Please check the numbers twice: forty-seven, ninety-three, and eleven.")

materials="$build/bench/ear-material"
mkdir -p "$materials"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

speech() { # set -> $materials/<set>-voices.raw, sentences by several voices at 48 kHz
  local out="$materials/$1-voices.raw" voices i=0
  [ "$out" -nt "$tool" ] && return 0
  voices="$tune_voices"; [ "$1" = heldout ] && voices="$heldout_voices"
  : >"$out.part"
  for voice in $voices; do
    IFS=: read -r name speed pitch <<<"$voice"
    espeak-ng -v "$name" -s "$speed" -p "$pitch" -w "$work/voice.wav" "${sentences[$((i++ % 4))]}"
    ffmpeg -nostdin -v error -y -i "$work/voice.wav" -ar 48000 -ac 1 -f f32le - >>"$out.part"
    head -c 48000 /dev/zero >>"$out.part" # a quarter second of silence
  done
  mv "$out.part" "$out"
}

material() { # set kind seed -> prints the WAV's path, made if missing or older than the tool
  local wav="$materials/$1-$2-$3.wav"
  if ! [ "$wav" -nt "$tool" ]; then
    speech "$1"
    echo "  making $1 $2 (seed $3)" >&2
    "$tool" make "$2" "$3" "$seconds" "$wav" "$materials/$1-voices.raw"
  fi
  echo "$wav"
}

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

judge() { # channels set kind wav kbps -> one table row; figures to $work/results
  local channels="$1" set="$2" kind="$3" wav="$4" kbps="$5" name note="" gst_column=""
  declare -A f
  for name in ours s1 ffmpeg; do
    rm -f "$work/$name.ac3"
    encode "$name" "$wav" "$kbps"
    decode "$work/$name.ac3" "$work/$name.raw" "$name"
    f[$name]="$("$tool" compare "$channels" 48000 "$work/input.raw" "$work/$name.raw" --line)"
    [ -s "$work/$name.err" ] && note+="  ($name: decoder said $(head -n 1 "$work/$name.err"))"
    [ "$(cut -d' ' -f5 <<<"${f[$name]}")" = 256 ] || note+="  ($name delay $(cut -d' ' -f5 <<<"${f[$name]}"))"
  done
  read -r nmr_o rdf_o snr_o bw_o _ <<<"${f[ours]}"
  read -r nmr_s rdf_s _ _ _ <<<"${f[s1]}"
  read -r nmr_f rdf_f snr_f bw_f _ <<<"${f[ffmpeg]}"
  if [ "$gst" = 1 ]; then
    gst-launch-1.0 -q filesrc location="$work/ours.ac3" ! ac3parse ! a52dec ! audioconvert ! \
      audio/x-raw,format=F32LE ! wavenc ! filesink location="$work/gst.wav"
    ffmpeg -nostdin -v error -y -i "$work/gst.wav" -f f32le "$work/gst.raw"
    read -r nmr_g _ <<<"$("$tool" compare "$channels" 48000 "$work/input.raw" "$work/gst.raw" --line)"
    gst_column="$(printf ' | %+5.2f' "$(awk "BEGIN{print $nmr_g - $nmr_o}")")"
  fi
  printf '%-12s %4s | %7.2f %7.2f %+6.2f | %5.1f %5.1f | %5.1f %5.1f | %4.1f %4.1f | %7.2f %+6.2f %5.1f%s%s\n' \
    "$kind" "$kbps" "$nmr_o" "$nmr_f" "$(awk "BEGIN{print $nmr_o - $nmr_f}")" "$rdf_o" "$rdf_f" "$snr_o" "$snr_f" \
    "$bw_o" "$bw_f" "$nmr_s" "$(awk "BEGIN{print $nmr_s - $nmr_o}")" "$rdf_s" "$gst_column" "$note"
  echo "$set $channels $kbps $kind $nmr_o $nmr_f $nmr_s" >>"$work/results"
}

run_set() { # set
  local list="$tune_material" entry kind seed channels kbps wav
  [ "$1" = heldout ] && list="$heldout_material"
  echo
  echo "== $1 set: $seconds s per material"
  printf '%-12s %4s | %7s %7s %6s | %5s %5s | %5s %5s | %4s %4s | %7s %6s %5s%s\n' material kbps "NMR us" ffmpeg diff \
    "RDF%u" ff "SNR u" ff "bw u" ff "-s1 NMR" "vs us" "RDF%" "$([ "$gst" = 1 ] && echo ' | gst-ff')"
  for entry in $list; do
    IFS=: read -r kind seed <<<"$entry"
    [ -z "$only" ] || [[ " $only " == *" $kind "* ]] || continue
    wav="$(material "$1" "$kind" "$seed")"
    channels=2; [[ "$kind" == *51 ]] && channels=6
    ffmpeg -nostdin -v error -y -i "$wav" -f f32le "$work/input.raw"
    for kbps in ${rates:-$([ "$channels" = 6 ] && echo 256 320 384 448 || echo 128 160 192 256)}; do
      judge "$channels" "$1" "$kind" "$wav" "$kbps"
    done
  done
}

cat <<EOF
NMR in dB (lower is better, "diff" = ours - ffmpeg, below 0 ours is better); RDF in % of frames;
SNR in dB; bandwidth in kHz; "-s1": ours with block switching, "vs us" its NMR minus ours without.
EOF
case "$set_name" in
  tune) run_set tune ;;
  heldout) run_set heldout ;;
  all) run_set tune; run_set heldout ;;
  *) echo "--set is tune, heldout or all" >&2; exit 2 ;;
esac

echo
echo "per set, layout and rate: NMR ours - ffmpeg (mean, worst) and -s 1 - ours (mean, worst)"
awk '{ key = $1 " " ($2 == 6 ? "5.1" : "stereo") " " sprintf("%4d", $3); d = $5 - $6; s = $7 - $5
       n[key]++; sum[key] += d; ssum[key] += s
       if (n[key] == 1 || d > worst[key]) { worst[key] = d; wk[key] = $4 }
       if (n[key] == 1 || s > sworst[key]) { sworst[key] = s; sk[key] = $4 } }
     END { for (k in n) printf "%-22s ours-ffmpeg mean %+6.2f worst %+6.2f (%s) | -s1-ours mean %+6.2f worst %+6.2f (%s)\n",
             k, sum[k] / n[k], worst[k], wk[k], ssum[k] / n[k], sworst[k], sk[k] }' "$work/results" | sort
