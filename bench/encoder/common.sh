# Shared by the encoder benchmarks (sourced): test material and timing.
# Needs $seconds (length of the material) and $work (a scratch folder).

# Pink noise per channel with a tone on top: every band busy, channels different.
make_wav() { # channels layout file
  local inputs="" labels="" i
  for ((i = 0; i < $1; i++)); do
    inputs+=" -f lavfi -i anoisesrc=d=$seconds:c=pink:r=48000:a=0.25:seed=$((i + 1))"
    labels+="[$i]"
  done
  echo "generating $3 ($seconds s, $2)"
  # shellcheck disable=SC2086
  ffmpeg -nostdin -v error -y $inputs -f lavfi -i "sine=f=330:r=48000:d=$seconds" \
    -filter_complex "${labels}amerge=inputs=$1,aformat=channel_layouts=$2[a];[$1]volume=0.3[t];[a][t]amix=inputs=2:normalize=0" \
    -c:a pcm_s16le "$3"
}

# Runs a command once; appends "wall-seconds peak-KB cpu-seconds" to a results file.
run_once() { # results output-file command...
  local results="$1" out="$2"
  shift 2
  # Only a file of the run's own folder is removed (never /dev/null, say, when run as root).
  case "$out" in "$work"/*) rm -f "$out" ;; esac
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time" >>"$results"
}

# The fastest wall time, the highest peak RSS and the lowest CPU time of a results file.
best() { awk 'NR == 1 || $1 < w { w = $1 } $2 > m { m = $2 } NR == 1 || $3 < c { c = $3 } END { print w, m, c }' "$1"; }
