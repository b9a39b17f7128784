#!/usr/bin/env bash
# The tuning benchmark: zarvo.exe against `ffmpeg -c:a ac3` at the same rates on two sets, the
# real material of real_material.sh and the generated tune set of ear.sh, judged by two ear
# models of different design (bench_earmodel's FFT model and its gammatone model). It reports
# what a mean alone would hide: per set, layout and rate the mean, the median and the worst
# material of ours - ffmpeg by both models; each 5.1 channel apart, the centre first; the rate at
# which ours equals ffmpeg at 192 kbit/s (stereo) and 448 (5.1); the decoded bandwidth; where a
# higher rate reads worse; and how far the two models agree. Every stream is decoded by ffmpeg with
# CRC checks and without the gain words; ours is decoded again by GStreamer's a52dec (liba52).
#
# usage: bench/quality/tuning.sh [build-dir] [--set real|generated|both|heldout|all] [--rates all]
#                                [--no-gst] [--only NAME...] [--out FILE]
#   --set      the material (default both: the two tuning sets); heldout is the generated material
#              kept aside from tuning (other seeds and voices, as ear.sh's), all is the three
#   --rates    all: stereo 96-448 and 5.1 192-640 kbit/s for both encoders, to see that NMR falls as
#              the rate rises. The default: both encoders at stereo 128 160 192 224 256 and 5.1 256
#              320 384 448, and ours also at 5.1 512 576 640 (where ours may match ffmpeg at 448)
#   --no-gst   skip the second decode
#   --only     only these materials (names as listed in the detail table)
#   --out      where the raw results go (default <build-dir>/bench/tuning-results.txt); two runs'
#              files can be compared with tuning_report.py OLD NEW
#   BENCH_JOBS parallel jobs (default: the number of cores); ZARVO another zarvo.exe to judge
#   EAR_SECONDS length of each generated material (default 8, as ear.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/quality"

if [ "${1:-}" = --job ]; then # one stream: set name channels rate input.wav input.raw encoder kbps gst
  shift
  read -r set name channels hz wav raw encoder kbps gst <<<"$*"
  job="$(mktemp -d "$work/job.XXXXXX")"
  case "$encoder" in
    ffmpeg) ffmpeg -nostdin -v error -y -i "$wav" -c:a ac3 -b:a "${kbps}k" "$job/s.ac3" ;;
    ours) "$zarvo" -b "$kbps" "$wav" "$job/s.ac3" >"$job/log" 2>&1 || { echo "zarvo.exe failed: $(tail -n 1 "$job/log")" >&2; exit 1; } ;;
  esac
  ffmpeg -nostdin -v error -y -err_detect crccheck+bitstream -drc_scale 0 -i "$job/s.ac3" -f f32le "$job/d.raw" 2>"$job/err" || true
  errors="$( [ -s "$job/err" ] && echo 1 || echo 0)"
  echo "$set $name $channels $kbps $encoder ffmpeg $errors $("$tool" judge "$channels" "$hz" "$raw" "$job/d.raw")"
  if [ "$gst" = 1 ]; then
    if gst-launch-1.0 -q filesrc location="$job/s.ac3" ! ac3parse ! a52dec ! audioconvert ! \
        audio/x-raw,format=F32LE ! wavenc ! filesink location="$job/g.wav" 2>"$job/gerr" &&
        ffmpeg -nostdin -v error -y -i "$job/g.wav" -f f32le "$job/g.raw"; then
      errors="$( [ -s "$job/gerr" ] && echo 1 || echo 0)"
      echo "$set $name $channels $kbps $encoder a52dec $errors $("$tool" judge "$channels" "$hz" "$raw" "$job/g.raw")"
    else
      echo "$set $name $channels $kbps $encoder a52dec 1 failed"
    fi
  fi
  rm -rf "$job"
  exit 0
fi

build="$root/build"
if [ $# -gt 0 ] && [ -d "$1" ]; then build="$1"; shift; fi
build="$(cd "$build" && pwd)"
sets=both all_rates=0 gst=1 only="" out="$build/bench/tuning-results.txt"
while [ $# -gt 0 ]; do
  case "$1" in
    --set) sets="$2"; shift 2 ;;
    --rates) [ "$2" = all ] || { echo "--rates takes all" >&2; exit 2; }; all_rates=1; shift 2 ;;
    --no-gst) gst=0; shift ;;
    --only) shift; while [ $# -gt 0 ] && [[ "$1" != --* ]]; do only+=" $1"; shift; done ;;
    --out) out="$2"; shift 2 ;;
    *) echo "unknown argument $1 (see the header of $0)" >&2; exit 2 ;;
  esac
done
case "$sets" in real|generated|both|heldout|all) ;; *) echo "--set is real, generated, both, heldout or all" >&2; exit 2 ;; esac
export zarvo="${ZARVO:-$build/bin/zarvo.exe}" tool="$build/bench/bin/bench_earmodel"
jobs="${BENCH_JOBS:-$(nproc)}"
seconds="${EAR_SECONDS:-8}"
started=$SECONDS

echo "building zarvo.exe and bench_earmodel in $build" >&2
cmake --build "$build" -j"$jobs" --target zarvo_encoder bench_earmodel >/dev/null
for program in ffmpeg python3 $([ "$gst" = 1 ] && echo gst-launch-1.0) $([ "$sets" != real ] && echo espeak-ng); do
  command -v "$program" >/dev/null || { echo "$program is needed" >&2; exit 1; }
done
[ "$gst" = 0 ] || gst-inspect-1.0 a52dec >/dev/null 2>&1 && gst-inspect-1.0 ac3parse >/dev/null 2>&1 ||
  { echo "GStreamer's a52dec and ac3parse are needed: apt-get install gstreamer1.0-plugins-ugly gstreamer1.0-plugins-good (or --no-gst)" >&2; exit 1; }
"$tool" sanity >/dev/null || { echo "the ear models fail their own checks: $tool sanity" >&2; exit 1; }
export work; work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$(dirname "$out")"

if [ "$all_rates" = 1 ]; then
  stereo_both="96 112 128 160 192 224 256 320 384 448" stereo_ours=""
  surround_both="192 224 256 320 384 448 512 576 640" surround_ours=""
else
  stereo_both="128 160 192 224 256" stereo_ours=""
  surround_both="256 320 384 448" surround_ours="512 576 640"
fi

# Material: lines of "set name channels wav".
: >"$work/material"
add() { [ -z "$only" ] || [[ " $only " == *" $2 "* ]] || return 0; echo "$1 $2 $3 $4" >>"$work/material"; }
if [ "$sets" = real ] || [ "$sets" = both ] || [ "$sets" = all ]; then
  real="$(bash "$here/real_material.sh")"
  while read -r name channels _; do add real "$name" "$channels" "$real/$name.wav"; done <"$real/list"
fi
if [ "$sets" != real ]; then
  materials="$build/bench/ear-material"
  mkdir -p "$materials"
  source "$here/generated.sh"
  add_generated() { # label set list
    local entry kind seed channels
    for entry in $3; do
      IFS=: read -r kind seed <<<"$entry"
      channels=2; [[ "$kind" == *51 ]] && channels=6
      add "$1" "$kind" "$channels" "$(material "$2" "$kind" "$seed")"
    done
  }
  [ "$sets" = heldout ] || add_generated generated tune "$tune_material"
  [ "$sets" = heldout ] || [ "$sets" = all ] && add_generated heldout heldout "$heldout_material"
fi

# Jobs: one line per stream, the longest (5.1) first so that the cores stay busy to the end.
: >"$work/jobs"
while read -r set name channels wav; do
  raw="$work/in/$set-$name.raw"
  ffmpeg -nostdin -v error -y -i "$wav" -f f32le "$raw"
  if [ "$channels" = 6 ]; then both="$surround_both" extra="$surround_ours"; else both="$stereo_both" extra="$stereo_ours"; fi
  for kbps in $both; do
    echo "$set $name $channels 48000 $wav $raw ffmpeg $kbps 0"
    echo "$set $name $channels 48000 $wav $raw ours $kbps $gst"
  done
  for kbps in $extra; do echo "$set $name $channels 48000 $wav $raw ours $kbps 0"; done
done <"$work/material" | sort -t' ' -k3,3r -s >"$work/jobs"
echo "$(wc -l <"$work/jobs") streams on $jobs jobs; $(wc -l <"$work/material") materials" >&2
xargs -P "$jobs" -L 1 bash "$0" --job <"$work/jobs" >"$out.part"
sort "$out.part" >"$out"
rm -f "$out.part"

python3 "$here/tuning_report.py" "$out"
echo
echo "raw results: $out; $((SECONDS - started)) s on $jobs jobs"
