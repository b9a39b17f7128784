#!/usr/bin/env bash
# AC-3 as the DVD-Video target writes it, put on a disc by real authoring tools: a 44.1 kHz
# stereo and a 48 kHz 5.1 WAV encoded with what the window adds under "DVD-Video" (-rate 48000,
# the bit rate at most 448), muxed with a generated PAL MPEG-2 video by mplex's DVD format and
# authored by dvdauthor. The title's audio must read as 48 kHz at the chosen rates and decode
# with CRC checks. Skipped (exit 77) when ffmpeg, mplex or dvdauthor is missing.
#   check_dvd_authoring.sh <zarvo.exe>
set -euo pipefail
zarvo="$1"
for tool in ffmpeg ffprobe mplex dvdauthor; do
  command -v "$tool" >/dev/null || { echo "dvd: $tool is missing (scripts/deps.sh installs it): skipped"; exit 77; }
done
work=$(mktemp -d /tmp/zarvo-dvd.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "dvd: $*" >&2; exit 1; }
cd "$work"

seconds=4
ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=720x576:rate=25:duration=$seconds" \
  -c:v mpeg2video -pix_fmt yuv420p -b:v 4000k -aspect 4:3 -f mpeg2video video.m2v
ffmpeg -nostdin -v error -f lavfi -i "sine=f=440:r=44100:d=$seconds" -ac 2 stereo441.wav
ffmpeg -nostdin -v error -f lavfi -i "sine=f=440:r=48000:d=$seconds" \
  -af "pan=5.1|c0=c0|c1=c0|c2=c0|c3=0.1*c0|c4=c0|c5=c0" surround48.wav

encode() { # wav ac3 kbps
  "$zarvo" -b "$3" -rate 48000 "$1" "$2" >zarvo.log 2>&1 || { cat zarvo.log >&2; fail "zarvo.exe failed on $1"; }
  if grep -q '^warning:' zarvo.log; then fail "zarvo.exe warned on $1: $(grep '^warning:' zarvo.log)"; fi
}
encode stereo441.wav stereo.ac3 192
encode surround48.wav surround.ac3 448

mplex -v 0 -f 8 -o title.mpg video.m2v stereo.ac3 surround.ac3 >mplex.log 2>&1 || { cat mplex.log >&2; fail "mplex failed"; }
VIDEO_FORMAT=PAL dvdauthor -o disc -t title.mpg >author.log 2>&1 || { cat author.log >&2; fail "dvdauthor failed"; }
VIDEO_FORMAT=PAL dvdauthor -o disc -T >>author.log 2>&1 || { cat author.log >&2; fail "dvdauthor's table of contents failed"; }
grep -q 'Audio ch 0 format: ac3/2ch, *48khz' author.log || { cat author.log >&2; fail "dvdauthor did not take stream 0 as 48 kHz stereo AC-3"; }
grep -q 'Audio ch 1 format: ac3/6ch, *48khz' author.log || { cat author.log >&2; fail "dvdauthor did not take stream 1 as 48 kHz 5.1 AC-3"; }

vob=disc/VIDEO_TS/VTS_01_1.VOB
[ -s "$vob" ] || fail "no title VOB was written"
streams=$(ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels,bit_rate -of csv=p=0 "$vob")
expected=$'ac3,48000,2,192000\nac3,48000,6,448000'
[ "$streams" = "$expected" ] || fail "the VOB's audio reads as
$streams
expected
$expected"

for index in 0 1; do
  # Every frame decodes with CRC checks; the audio lasts as long as the input (a frame of padding aside).
  samples=$(ffmpeg -nostdin -v error -err_detect crccheck+bitstream -i "$vob" -map "0:a:$index" -f s16le -ac 1 - \
    2>decode.err | wc -c)
  [ ! -s decode.err ] || fail "audio stream $index: the decoder said $(head -n 3 decode.err)"
  samples=$((samples / 2))
  [ "$samples" -ge $((seconds * 48000)) ] && [ "$samples" -le $((seconds * 48000 + 2 * 1536)) ] \
    || fail "audio stream $index decodes to $samples samples, expected about $((seconds * 48000))"
done
echo "dvd: a 44.1 kHz stereo and a 48 kHz 5.1 stream authored as 48 kHz AC-3 at 192 and 448 kbit/s"
