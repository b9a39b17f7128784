#!/usr/bin/env bash
# The dynamic range profiles as a decoder applies them: a 1 kHz tone stepped from -60 to -6 dBFS
# is encoded with each -dynrng profile and -dnorm 31, decoded with the gain words applied
# (-drc_scale 1) and ignored (-drc_scale 0); the level ratio over each step's settled last
# second is the gain, printed beside the profile's table gain for the tone's RMS level.
#
# usage: bench/quality/drc.sh [build-dir]        (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
zarvo="$build/bin/zarvo.exe"
tool="$build/bench/bin/bench_quality"
step=3

echo "building zarvo.exe and bench_quality in $build"
cmake --build "$build" -j2 --target zarvo_encoder bench_quality >/dev/null
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (apt-get install ffmpeg)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" make tone 2 48000 $((10 * step)) "$work/tone"

names=("Music Light" "Music Standard" "Film Light" "Film Standard" "Speech" "none")
echo "1 kHz tone, $step s a step, stereo 48 kHz, 192 kbit/s, -dnorm 31; gain in dB (goal: table +-2 dB)"
printf '\n%-15s %-5s' profile ""
for level in -60 -54 -48 -42 -36 -30 -24 -18 -12 -6; do printf ' %6s' "$level"; done
printf ' | %s\n' worst
for profile in 0 1 2 3 4 5; do
  rm -f "$work/out.ac3"
  "$zarvo" -b 192 -dynrng "$profile" -dnorm 31 "$work/tone.wav" "$work/out.ac3" >"$work/zarvo.log" 2>&1 ||
    { cat "$work/zarvo.log" >&2; exit 1; }
  for scale in 0 1; do
    ffmpeg -nostdin -v error -y -err_detect crccheck+bitstream -drc_scale "$scale" -i "$work/out.ac3" -f f32le "$work/drc$scale.raw"
  done
  "$tool" drcsteps 2 48000 "$step" "$profile" 31 "$work/drc1.raw" "$work/drc0.raw" >"$work/steps"
  awk -v name="${names[$profile]}" '
    { level[NR] = $1; gain[NR] = $2; table[NR] = $3; d = $2 - $3; if (d < 0) d = -d; if (d > worst) worst = d }
    END {
      printf "%-15s %-5s", name, "ours"; for (i = 1; i <= NR; i++) printf " %+6.1f", gain[i]
      printf " | %.1f dB%s\n", worst, worst <= 2 ? "" : "  (goal missed)"
      printf "%-15s %-5s", "", "table"; for (i = 1; i <= NR; i++) printf " %+6.1f", table[i]; printf "\n" }' "$work/steps"
done
