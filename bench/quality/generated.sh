# The generated material of the ear-model benchmarks (ear.sh, tuning.sh), sourced: lists of
# kinds and seeds per set and `material`, which makes one WAV once. Needs $tool (bench_earmodel),
# $materials (the folder it is kept in), $work (scratch) and $seconds.
# kind:seed per set; the voices are espeak-ng voice:words-per-minute:pitch, taking turns with
# recordings of a human voice that alsa-utils ships.
tune_material="ensemble:1 piano:1 harpsichord:1 castanets:1 applause:1 speech:1 pitchpipe:1 glockenspiel:2 film51:1
  concert51:2 upmix51:1 echo51:1"
heldout_material="ensemble:7 piano:7 harpsichord:7 castanets:7 applause:7 speech:7 glockenspiel:7 concert51:7
  film51:7 upmix51:7 echo51:7"
tune_voices="en-us:165:50 en+f3:145:75 en-gb-scotland:125:40 en+m2:190:35"
heldout_voices="en+m3:175:30 de+f2:150:60 en-us+klatt:135:55 en+f4:200:80"
tune_recordings="Front_Center Front_Left Front_Right Rear_Center"
heldout_recordings="Rear_Left Side_Right Rear_Right Side_Left"
recordings=/usr/share/sounds/alsa
sentences=("The ferry left the harbour on time." "Nobody expected such weather, said the captain."
  "Six thin violins played in the square." "Check the numbers: forty-seven, ninety-three.")


speech() { # set -> $materials/<set>-voices.raw: a recorded voice and a made one in turns, 48 kHz
  local out="$materials/$1-voices.raw" voices=($tune_voices) takes=($tune_recordings) i
  [ "$out" -nt "$tool" ] && return 0
  [ "$1" = heldout ] && voices=($heldout_voices) takes=($heldout_recordings)
  : >"$out.part"
  for i in 0 1 2 3; do
    [ -f "$recordings/${takes[$i]}.wav" ] && ffmpeg -nostdin -v error -y -i "$recordings/${takes[$i]}.wav" -ar 48000 -ac 1 -f f32le - >>"$out.part"
    head -c 48000 /dev/zero >>"$out.part" # a quarter second of silence
    IFS=: read -r name speed pitch <<<"${voices[$i]}"
    espeak-ng -v "$name" -s "$speed" -p "$pitch" -w "$work/voice.wav" "${sentences[$i]}"
    ffmpeg -nostdin -v error -y -i "$work/voice.wav" -ar 48000 -ac 1 -f f32le - >>"$out.part"
    head -c 48000 /dev/zero >>"$out.part"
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
