#!/usr/bin/env bash
# Real material for tuning the encoder, made from Debian packages and nothing else: excerpts of
# the game music of megaglest-data and supertuxkart-data (each at its own level; only a peak that
# would pass -1 dBFS is lowered), the recorded words of klettres-data joined into running
# speech, solo instruments and drum kits rendered by fluidsynth with the MuseScore General
# soundfont from the scores of real_scores.py, and 5.1 mixes of these stems with dialogue in
# the centre at -27 LUFS. Every file is 15 s of 48 kHz float WAV; the same bytes on every run.
#
# usage: bench/quality/real_material.sh [--force]
#   Installs what is missing (apt-get), makes the material once into the cache folder and prints
#   that folder. Its file `list` names each material: <name> <channels> <what it is>.
#   --force                 make everything again
#   ZARVO_REAL_MATERIAL     the cache folder (default: $XDG_CACHE_HOME/zarvo-bench/real, outside
#                           git: the audio is never committed)
#   REAL_JOBS               parallel jobs (default: the number of cores)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${ZARVO_REAL_MATERIAL:-${XDG_CACHE_HOME:-$HOME/.cache}/zarvo-bench/real}"
jobs="${REAL_JOBS:-$(nproc)}"
seconds=15
rate=48000
stamp="$(cat "$0" "$here/real_scores.py" | sha256sum | cut -c1-16)"
if [ "${1:-}" != --force ] && [ -f "$out/list" ] && [ "$(cat "$out/stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "$out"
  exit 0
fi

mg=/usr/share/games/megaglest
stk=/usr/share/games/supertuxkart/data
voices=/usr/share/klettres
soundfont=/usr/share/sounds/sf3/MuseScore_General.sf3
need=()
[ -d "$mg/techs" ] || need+=(megaglest-data)
[ -d "$stk/music" ] || need+=(supertuxkart-data)
[ -d "$voices/en_GB" ] || need+=(klettres-data)
[ -f "$soundfont" ] || need+=(musescore-general-soundfont)
command -v fluidsynth >/dev/null || need+=(fluidsynth)
command -v sox >/dev/null || need+=(sox)
command -v ffmpeg >/dev/null || need+=(ffmpeg)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "${need[@]}" >&2 ||
    { apt-get update >&2 && apt-get install -y --no-install-recommends "${need[@]}" >&2; }
fi

rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "making the real material into $out" >&2

ff() { ffmpeg -nostdin -v error -y "$@"; }
# Integrated loudness (LUFS) and sample peak (dBFS) of a file.
lufs() { ffmpeg -nostdin -hide_banner -i "$1" -af ebur128=framelog=verbose -f null - 2>&1 | awk '/Integrated loudness/ { f = 1 } f && /I:/ { print $2; exit }'; }
peak() { ffmpeg -nostdin -hide_banner -i "$1" -af astats=measure_perchannel=none:measure_overall=Peak_level -f null - 2>&1 | awk '/Peak level dB/ { print $NF; exit }'; }
# The gain (dB) that brings a file to `target` LUFS, lowered if its peak would pass -1 dBFS.
gain_to() { # file target-lufs
  local l p
  l="$(lufs "$1")" p="$(peak "$1")"
  awk -v l="$l" -v p="$p" -v t="$2" 'BEGIN { g = t - l; if (p + g > -1) g = -1 - p; printf "%.3f", g }'
}
# Lowers a file only if its peak passes -1 dBFS, else keeps its own level.
no_overs() { awk -v p="$(peak "$1")" 'BEGIN { printf "%.3f", (p > -1 ? -1 - p : 0) }'; }
# The final WAV: exactly $seconds at 48 kHz, 10 ms fades at the cut edges, no tag of the ffmpeg version.
finish() { # in out gain-dB [channel layout]
  ff -i "$1" -af "volume=${3}dB,apad,atrim=end_sample=$((seconds * rate)),afade=t=in:d=0.01,afade=t=out:st=$((seconds - 1)).99:d=0.01" \
    -ar "$rate" ${4:+-channel_layout "$4"} -c:a pcm_f32le -fflags +bitexact -flags:a +bitexact "$2"
}

excerpt() { # name file start-seconds -> a stereo excerpt at its own level
  ff -ss "$3" -t "$seconds" -i "$2" -ar "$rate" -ac 2 -c:a pcm_f32le "$work/$1.raw.wav"
  finish "$work/$1.raw.wav" "$out/$1.wav" "$(no_overs "$work/$1.raw.wav")"
}

speech() { # name target-lufs language... -> mono running speech: words 90 ms apart, a pause after every fifth
  local name="$1" target="$2" words=() i=0 lang f
  shift 2
  for lang in "$@"; do
    for f in "$voices/$lang"/syllab/*.ogg "$voices/$lang"/alpha/*.ogg; do [ -f "$f" ] && words+=("$f"); done
  done
  mkdir -p "$work/$name"
  sox -D -n -r "$rate" -c 1 -b 32 -e floating-point "$work/$name/gap.wav" trim 0 0.09
  sox -D -n -r "$rate" -c 1 -b 32 -e floating-point "$work/$name/pause.wav" trim 0 0.4
  local parts=() total=0 n=${#words[@]} k
  # A fixed stride through the words mixes the languages and the two alphabets.
  while [ "$(awk -v t="$total" -v s="$seconds" 'BEGIN { print (t < s + 1) }')" = 1 ]; do
    k=$(( (i * 7 + i / n) % n ))
    sox -D "${words[$k]}" -r "$rate" -c 1 -b 32 -e floating-point "$work/$name/w$i.wav" gain -6 \
      silence 1 0.005 -45d reverse silence 1 0.005 -45d reverse
    parts+=("$work/$name/w$i.wav")
    if (( i % 5 == 4 )); then parts+=("$work/$name/pause.wav"); else parts+=("$work/$name/gap.wav"); fi
    total="$(awk -v t="$total" -v d="$(soxi -D "$work/$name/w$i.wav")" 'BEGIN { print t + d + 0.15 }')"
    i=$((i + 1))
  done
  sox -D "${parts[@]}" "$work/$name.raw.wav"
  finish "$work/$name.raw.wav" "$work/$name.mono.wav" "$(gain_to "$work/$name.raw.wav" "$target")"
}

render() { # score -> a stereo rendering at -16 LUFS or, if that would pass it, a peak of -3 dBFS
  fluidsynth -ni -q -F "$work/$1.synth.wav" -r "$rate" -O float -T wav "$soundfont" "$work/scores/$1.mid" >/dev/null
  ff -i "$work/$1.synth.wav" -t "$seconds" -c:a pcm_f32le "$work/$1.cut.wav"
  finish "$work/$1.cut.wav" "$out/$1.wav" "$(awk -v p="$(peak "$work/$1.cut.wav")" -v l="$(lufs "$work/$1.cut.wav")" \
    'BEGIN { g = -16 - l; if (p + g > -3) g = -3 - p; printf "%.3f", g }')"
}

stem() { # name file start target-lufs -> a stereo stem at a given loudness
  ff -ss "$3" -t "$seconds" -i "$2" -ar "$rate" -ac 2 -c:a pcm_f32le "$work/$1.raw.wav"
  finish "$work/$1.raw.wav" "$work/$1.wav" "$(gain_to "$work/$1.raw.wav" "$4")"
}

# Joins stems into 5.1 (L R C LFE Ls Rs): fronts and surrounds stereo, the centre mono; the LFE is
# the fronts and surrounds summed to mono, low-passed at 120 Hz (24 dB per octave), 6 dB down.
mix51() { # name fronts.wav centre.wav surrounds.wav
  ff -i "$2" -i "$3" -i "$4" -filter_complex \
    "[0]asplit[f][fl];[2]asplit[s][sl];[fl][sl]amix=inputs=2:normalize=0,pan=mono|c0=0.5*c0+0.5*c1,lowpass=f=120,lowpass=f=120,volume=-6dB[lfe];
     [f]channelsplit=channel_layout=stereo[L][R];[s]channelsplit=channel_layout=stereo[Ls][Rs];
     [L][R][1][lfe][Ls][Rs]join=inputs=6:channel_layout=5.1:map=0.0-FL|1.0-FR|2.0-FC|3.0-LFE|4.0-BL|5.0-BR" \
    -c:a pcm_f32le "$work/$1.raw.wav"
  finish "$work/$1.raw.wav" "$out/$1.wav" "$(no_overs "$work/$1.raw.wav")" 5.1
}

# A reverberant copy: the wet signal of a large room only, 25 ms later.
reverb_of() { # in out
  sox -D "$1" -b 32 -e floating-point "$2" reverb -w 70 40 100 100 25 0
}

throttle() { while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done; }

python3 "$here/real_scores.py" "$work/scores"
# name | file | start (s) | what it is
music=(
  "mg-menu|$mg/data/core/menu/music/menu_music.ogg|20|orchestral, full"
  "mg-romans|$mg/techs/megapack/factions/romans/music/romans.ogg|90|orchestral, strings and drums"
  "mg-magic|$mg/techs/megapack/factions/magic/music/music_magic.ogg|120|orchestral, soft"
  "mg-medieval|$mg/techs/megapack/factions/norsemen/music/manolo_camp-medieval.ogg|30|folk, quiet (own level)"
  "mg-persian|$mg/techs/megapack/factions/persian/music/aminos-together_together.ogg|60|plucked and percussion, quiet (own level)"
  "stk-grandprix|$stk/music/kart_grand_prix.ogg|30|rock band"
  "stk-lava|$stk/music/Lava.ogg|40|rock, dense and loud"
  "stk-skyvibe|$stk/music/SkyVibe-HighFrequency.ogg|60|electronic, compressed very loud"
  "stk-xeon6|$stk/music/xeon6.ogg|50|electronic"
  "stk-hacienda|$stk/music/hacienda.ogg|25|guitars and brass"
  "stk-stars|$stk/music/jumping_to_the_stars_remake.ogg|20|electronic, synth pads"
)
instruments=(
  "piano|piano: pedalled chords, then fast runs and arpeggios"
  "harpsichord|harpsichord: sixteenths over a walking bass"
  "glockenspiel|glockenspiel melody over celesta arpeggios"
  "violin|solo violin: legato, then detache and a double stop"
  "flute|flute with a trill"
  "harmonica|harmonica: bent notes and chords"
  "brass|brass: trumpet calls, horn and trombone chords"
  "drums-rock|drum kit, rock: hi-hats, snare, crashes, ride, tom fills"
  "drums-jazz|drum kit, jazz: ride swing, hi-hat foot, snare comping, toms"
)
for entry in "${music[@]}"; do
  IFS='|' read -r name file start _ <<<"$entry"
  throttle; excerpt "$name" "$file" "$start" &
done
for entry in "${instruments[@]}"; do
  throttle; render "${entry%%|*}" &
done
# Voices: two stereo speech materials (the same voice in both channels, at -20 LUFS) and three
# dialogue stems for the centre of the 5.1 mixes, at a film's -27 LUFS.
throttle; speech speech-en -20 en_GB en &
throttle; speech speech-fr-de -20 fr de &
throttle; speech dialogue-es -27 es &
throttle; speech dialogue-it -27 it &
throttle; speech dialogue-ru -27 ru &
throttle; stem fronts-magic "$mg/techs/megapack/factions/magic/music/music_magic.ogg" 200 -31 &
throttle; stem ambience-night "$mg/tilesets/spring/sounds/night.ogg" 30 -38 &
throttle; stem fronts-hacienda "$stk/music/hacienda.ogg" 60 -28 &
throttle; stem fronts-lava "$stk/music/Lava.ogg" 90 -21 &
wait
ff -i "$work/speech-en.mono.wav" -ac 2 -c:a pcm_f32le -fflags +bitexact -flags:a +bitexact "$out/speech-en.wav"
ff -i "$work/speech-fr-de.mono.wav" -ac 2 -c:a pcm_f32le -fflags +bitexact -flags:a +bitexact "$out/speech-fr-de.wav"
ff -i "$out/drums-rock.wav" -af volume=-8dB -c:a pcm_f32le "$work/surround-drums.wav"
reverb_of "$work/fronts-hacienda.wav" "$work/surround-reverb.wav"
throttle; mix51 film51-ambience "$work/fronts-magic.wav" "$work/dialogue-es.mono.wav" "$work/ambience-night.wav" &
throttle; mix51 film51-reverb "$work/fronts-hacienda.wav" "$work/dialogue-it.mono.wav" "$work/surround-reverb.wav" &
throttle; mix51 film51-action "$work/fronts-lava.wav" "$work/dialogue-ru.mono.wav" "$work/surround-drums.wav" &
wait

{
  for entry in "${music[@]}"; do IFS='|' read -r name _ _ what <<<"$entry"; echo "$name 2 $what"; done
  echo "speech-en 2 speech: recorded English words, two voices, joined"
  echo "speech-fr-de 2 speech: recorded French and German words, joined"
  for entry in "${instruments[@]}"; do echo "${entry%%|*} 2 ${entry#*|}"; done
  echo "film51-ambience 6 5.1: Spanish dialogue in C at -27 LUFS, soft orchestra in the fronts, night ambience in the surrounds"
  echo "film51-reverb 6 5.1: Italian dialogue in C at -27 LUFS, guitars in the fronts, their reverberation in the surrounds"
  echo "film51-action 6 5.1: Russian dialogue in C at -27 LUFS, loud rock in the fronts, a drum kit in the surrounds"
} >"$out/list"
echo "$stamp" >"$out/stamp"
echo "$out"
