# Shared by the quality scripts: sourced with the build folder as $1. Builds zarvo.exe and
# bench_quality, makes a scratch folder that goes with the script, and gives `ours` (encode with
# zarvo.exe) and `decode` (ffmpeg with CRC checks, gain words ignored).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
zarvo="${ZARVO:-$build/bin/zarvo.exe}"   # another build's zarvo.exe can be judged with ZARVO=path
tool="$build/bench/bin/bench_quality"

echo "building zarvo.exe and bench_quality in $build"
cmake --build "$build" -j2 --target zarvo_encoder bench_quality >/dev/null
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (apt-get install ffmpeg)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ours() { # wav out switches...
  local wav="$1" out="$2"; shift 2
  rm -f "$out"
  "$zarvo" "$@" "$wav" "$out" >"$work/zarvo.log" 2>&1 || { cat "$work/zarvo.log" >&2; exit 1; }
}
decode() { # ac3 raw -> prints the decoder's first complaint, if any
  ffmpeg -nostdin -v error -y -err_detect crccheck+bitstream -drc_scale 0 -i "$1" -f f32le "$2" 2>"$work/dec.err" || true
  [ -s "$work/dec.err" ] && printf '  (decoder: %s)' "$(head -n 1 "$work/dec.err")"
  return 0
}
