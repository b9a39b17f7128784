#!/usr/bin/env bash
# Block switching (-s 1) against the same encode without it, on the real material of
# real_material.sh and the generated tune set: per material and rate the pre-echo of -s 0, -s 1
# and `ffmpeg -c:a ac3` (error energy in the 1-8 ms before each onset of the input against the
# onset's first 8 ms, `bench_earmodel preecho`), and the NMR of -s 1 minus -s 0 by both ear models
# (FFT and gammatone); the error is counted below the narrowest bandwidth of the three decodes, as
# above it it is the treble one of them left out. Then per rate: the mean pre-echo change over the real drums and piano, and
# the worst material by each model. Every stream is decoded by ffmpeg with CRC checks; the -s 1
# streams also by GStreamer's a52dec, which must say nothing.
#
# usage: bench/quality/switching.sh [build-dir] [--set real|generated|both] [--no-gst] [--only NAME...]
#                                   [--rates "KBPS..."] [--out FILE] [--report FILE]
#   --rates     only these rates (default stereo 128 160 192 224 256, 5.1 256 320 384 448)
#   --out       the raw results (default <build-dir>/bench/switching-results.txt)
#   --report    only print the tables of an earlier run's raw results
#   BENCH_JOBS  parallel jobs (default 8); ZARVO another zarvo.exe to judge
#   EAR_SECONDS length of each generated material (default 8, as ear.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/quality"

decode() { # ac3 raw -> 1 if ffmpeg complained
  ffmpeg -nostdin -v error -y -err_detect crccheck+bitstream -drc_scale 0 -i "$1" -f f32le "$2" 2>"$2.err" || true
  [ -s "$2.err" ] && echo 1 || echo 0
}

if [ "${1:-}" = --job ]; then # set name channels wav raw kbps gst -> one line of results
  shift
  read -r set name channels wav raw kbps gst <<<"$*"
  job="$(mktemp -d "$work/job.XXXXXX")"
  ffmpeg -nostdin -v error -y -i "$wav" -c:a ac3 -b:a "${kbps}k" "$job/ff.ac3"
  for s in 0 1; do
    "$zarvo" -s "$s" -b "$kbps" "$wav" "$job/s$s.ac3" >"$job/log" 2>&1 || { echo "zarvo.exe failed: $(tail -n 1 "$job/log")" >&2; exit 1; }
  done
  errors=0
  for s in s0 s1 ff; do errors=$((errors + $(decode "$job/$s.ac3" "$job/$s.raw"))); done
  if [ "$gst" = 1 ]; then
    gst-launch-1.0 -q filesrc location="$job/s1.ac3" ! ac3parse ! a52dec ! audioconvert ! \
      audio/x-raw,format=F32LE ! wavenc ! filesink location="$job/g.wav" >"$job/gerr" 2>&1 || echo failed >>"$job/gerr"
    [ -s "$job/gerr" ] && errors=$((errors + 1))
  fi
  cmp -s "$job/s0.ac3" "$job/s1.ac3" && same=1 || same=0
  # judge: delay bw snr rdf nmr nmr5ms gammatone ...: fields 5 and 7
  read -r _ _ _ _ f0 _ g0 _ < <("$tool" judge "$channels" 48000 "$raw" "$job/s0.raw")
  read -r _ _ _ _ f1 _ g1 _ < <("$tool" judge "$channels" 48000 "$raw" "$job/s1.raw")
  read -r onsets cutoff p0 r0 p1 r1 pf rf < <("$tool" preecho "$channels" 48000 "$raw" "$job/s0.raw" "$job/s1.raw" "$job/ff.raw")
  echo "$set $name $channels $kbps $onsets $p0 $p1 $pf $r0 $r1 $f0 $f1 $g0 $g1 $same $errors $cutoff"
  rm -rf "$job"
  exit 0
fi

report() { # results file -> the tables
  cat <<EOF
pre-echo: error in the 1-8 ms before each onset against the onset's first 8 ms (dB, lower is
better), below the narrowest bandwidth of the three decodes ("bw", kHz); "rise": how far that error stands above the error 12-40 ms before (dB). NMR: -s 1 minus
-s 0 by the FFT and the gammatone model (dB, below 0 -s 1 is better). "same": -s 1 wrote the same
bytes as -s 0. [goals: pre-echo -s 1 - -s 0 <= -3 on real drums and piano at 128-192; NMR <= +0.5]
EOF
  awk -v drums="drums-rock drums-jazz piano" '
    function show(x) { return sprintf("%+6.2f", x) }
    BEGIN { printf "%-9s %-16s %4s %4s %4s | %7s %7s %7s %6s | %5s %5s | %6s %6s | %s\n", "set", "material", "kbps", "ons",
              "bw", "pre s0", "s1", "ffmpeg", "s1-s0", "rise0", "rise1", "FFT", "gamma", "note" }
    { set = $1; name = $2; kbps = $4; d = $7 - $6; f = $12 - $11; g = $14 - $13
      note = ($15 == 1 ? "same" : "") ($16 > 0 ? " DECODER COMPLAINED" : "")
      if (set != last) { print ""; last = set }
      printf "%-9s %-16s %4d %4d %4.1f | %7.2f %7.2f %7.2f %s | %5.1f %5.1f | %s %s | %s\n", set, name, kbps, $5, $17 / 1000,
             $6, $7, $8,
             show(d), $9, $10, show(f), show(g), note
      key = sprintf("%s %-6s %4d", set, $3 == 6 ? "5.1" : "stereo", kbps)
      if (!(key in wf) || f > wf[key]) { wf[key] = f; wfn[key] = name }
      if (!(key in wg) || g > wg[key]) { wg[key] = g; wgn[key] = name }
      if (set == "real" && index(" " drums " ", " " name " ")) { dsum[key] += d; dn[key]++ }
      keys[key] = 1 }
    END { print ""
          printf "%-22s | %-22s | %-22s | %s\n", "set layout kbps", "worst FFT s1-s0", "worst gamma s1-s0", "pre-echo s1-s0, drums+piano"
          for (k in keys)
            printf "%-22s | %s %-15s | %s %-15s | %s\n", k, show(wf[k]), wfn[k], show(wg[k]), wgn[k],
                   (k in dn) ? show(dsum[k] / dn[k]) : "" | "sort -k1,1r -k2,2r -k3,3n" }' "$1"
}

build="$root/build"
if [ $# -gt 0 ] && [ -d "$1" ]; then build="$1"; shift; fi
build="$(cd "$build" && pwd)"
sets=both gst=1 only="" rates="" out="$build/bench/switching-results.txt"
while [ $# -gt 0 ]; do
  case "$1" in
    --set) sets="$2"; shift 2 ;;
    --no-gst) gst=0; shift ;;
    --only) shift; while [ $# -gt 0 ] && [[ "$1" != --* ]]; do only+=" $1"; shift; done ;;
    --rates) rates="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --report) report "$2"; exit 0 ;;
    *) echo "unknown argument $1 (see the header of $0)" >&2; exit 2 ;;
  esac
done
case "$sets" in real|generated|both) ;; *) echo "--set is real, generated or both" >&2; exit 2 ;; esac
export zarvo="${ZARVO:-$build/bin/zarvo.exe}" tool="$build/bench/bin/bench_earmodel"
jobs="${BENCH_JOBS:-8}"
seconds="${EAR_SECONDS:-8}"
started=$SECONDS

echo "building zarvo.exe and bench_earmodel in $build" >&2
cmake --build "$build" -j"$jobs" --target zarvo_encoder bench_earmodel >/dev/null
for program in ffmpeg $([ "$gst" = 1 ] && echo gst-launch-1.0) $([ "$sets" != real ] && echo espeak-ng); do
  command -v "$program" >/dev/null || { echo "$program is needed" >&2; exit 1; }
done
export work; work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$(dirname "$out")"

: >"$work/material" # lines of "set name channels wav"
add() { [ -z "$only" ] || [[ " $only " == *" $2 "* ]] || return 0; echo "$1 $2 $3 $4" >>"$work/material"; }
if [ "$sets" != generated ]; then
  real="$(bash "$here/real_material.sh")"
  while read -r name channels _; do add real "$name" "$channels" "$real/$name.wav"; done <"$real/list"
fi
if [ "$sets" != real ]; then
  materials="$build/bench/ear-material"
  mkdir -p "$materials"
  source "$here/generated.sh"
  for entry in $tune_material; do
    IFS=: read -r kind seed <<<"$entry"
    channels=2; [[ "$kind" == *51 ]] && channels=6
    add generated "$kind" "$channels" "$(material tune "$kind" "$seed")"
  done
fi

while read -r set name channels wav; do
  raw="$work/in/$set-$name.raw"
  ffmpeg -nostdin -v error -y -i "$wav" -f f32le "$raw"
  list="128 160 192 224 256"; [ "$channels" = 6 ] && list="256 320 384 448"
  for kbps in ${rates:-$list}; do echo "$set $name $channels $wav $raw $kbps $gst"; done
done <"$work/material" | sort -t' ' -k3,3r -s >"$work/jobs"
echo "$(wc -l <"$work/jobs") cases on $jobs jobs" >&2
xargs -P "$jobs" -L 1 bash "$0" --job <"$work/jobs" | sort -k1,1 -k3,3 -k2,2 -k4,4n >"$out"

report "$out"
echo
echo "raw results: $out; $((SECONDS - started)) s on $jobs jobs"
