/*
 * Turns the command line into encoder options, a request for help or one error text. Switches() is
 * the table of names, ranges and setters; ParseCommandLine looks each name up there, reads and
 * checks its value, and lets the row's setter store it, so a later switch overwrites an earlier
 * one. Parsing stops at the first error, and what was stored up to then stays in the result, so a
 * caller must look at help and error before using the options. UsageText repeats the ranges in
 * words and has to be kept in step with the table.
 */
#include "cli/options.h"

#include "run/samplerate.h"
#include "util/integertext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace {

// In kbit/s. The same list is written out in the -b error message and in UsageText, so a change
// here means changing those as well.
constexpr std::array<int, 19> kBitRates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                           192, 224, 256, 320, 384, 448, 512, 576, 640};

// One row of the switch table. ParseCommandLine tests the range before it runs the setter, so
// setters store their value without checks of their own.
struct Switch {
    // Without the leading dash. ParseCommandLine also compares it with "dnorm", "rate" and "b" for
    // rules a range cannot express; renaming one of those rows alone would silently lose its extra
    // rule.
    const char* name;
    // Both limits are inclusive, and the lower one may be negative, as for -w, which starts at -2.
    int min;
    int max;
    std::function<void(EncoderOptions&, int)> apply;
};

std::vector<Switch> Switches()
{
    // The ranges are outer limits only: -b allows 32..640 here and IsAc3BitRate narrows that to
    // the listed rates, as IsAc3SampleRate does for -rate. The -dnorm setter also clears
    // dialnormAuto, so "-dnorm auto -dnorm 27" ends with the fixed level 27. A new switch needs a
    // row here, a field in EncoderOptions and an entry in UsageText.
    return {
        {"b", 32, 640, [](EncoderOptions& o, int v) { o.bitRateKbps = v; }},
        {"q", 1, 1023, [](EncoderOptions& o, int v) { o.vbrQuality = v; }},
        {"dynrng", 0, 5, [](EncoderOptions& o, int v) { o.drcProfile = v; }},
        {"dnorm", 0, 31, [](EncoderOptions& o, int v) { o.dialnorm = v; o.dialnormAuto = false; }},
        {"dmixmod", 0, 2, [](EncoderOptions& o, int v) { o.stereoDownmix = v; }},
        {"dsur", 0, 2, [](EncoderOptions& o, int v) { o.dolbySurround = v; }},
        {"cmix", 0, 2, [](EncoderOptions& o, int v) { o.centerMix = v; }},
        {"ltrtcmix", 0, 7, [](EncoderOptions& o, int v) { o.ltrtCenterMix = v; }},
        {"lorocmix", 0, 7, [](EncoderOptions& o, int v) { o.loroCenterMix = v; }},
        {"smix", 0, 2, [](EncoderOptions& o, int v) { o.surroundMix = v; }},
        {"ltrtsmix", 0, 7, [](EncoderOptions& o, int v) { o.ltrtSurroundMix = v; }},
        {"lorosmix", 0, 7, [](EncoderOptions& o, int v) { o.loroSurroundMix = v; }},
        {"bwfilter", 0, 1, [](EncoderOptions& o, int v) { o.bandwidthFilter = v; }},
        {"lfefilter", 0, 1, [](EncoderOptions& o, int v) { o.lfeFilter = v; }},
        {"dcfilter", 0, 1, [](EncoderOptions& o, int v) { o.dcFilter = v; }},
        {"lfe", 0, 1, [](EncoderOptions& o, int v) { o.lfe = v != 0; }},
        {"acmod", 0, 7, [](EncoderOptions& o, int v) { o.audioCodingMode = v; }},
        {"fba", 0, 1, [](EncoderOptions& o, int v) { o.fastBitAllocation = v; }},
        {"readtoeof", 0, 1, [](EncoderOptions& o, int v) { o.readToEof = v; }},
        {"threads", 0, 256, [](EncoderOptions& o, int v) { o.threads = v; }},
        {"xbsi1", 0, 1, [](EncoderOptions& o, int v) { o.extendedBsi1 = v; }},
        {"xbsi2", 0, 1, [](EncoderOptions& o, int v) { o.extendedBsi2 = v; }},
        {"w", -2, 60, [](EncoderOptions& o, int v) { o.bandwidthCode = v; }},
        {"s", 0, 1, [](EncoderOptions& o, int v) { o.blockSwitching = v; }},
        {"m", 0, 1, [](EncoderOptions& o, int v) { o.rematrixing = v; }},
        {"dsurexmod", 0, 2, [](EncoderOptions& o, int v) { o.surroundExMode = v; }},
        {"dheadphon", 0, 2, [](EncoderOptions& o, int v) { o.headphoneMode = v; }},
        {"adconvtyp", 0, 1, [](EncoderOptions& o, int v) { o.adConverterType = v; }},
        {"rate", 32000, 48000, [](EncoderOptions& o, int v) { o.outputRate = v; }},
        {"track", 0, 65535, [](EncoderOptions& o, int v) { o.track = v; }},
        {"keepsource", 0, 1, [](EncoderOptions& o, int v) { o.keepSource = v; }},
    };
}

// The quotes keep an empty argument visible in a message, where it shows as ''.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

} // namespace

std::optional<int> ReadInteger(const std::string& text)
{
    // The text is handed over as a length and a function giving the character at a place. The cast
    // keeps bytes above 127 from turning negative where char is signed. An empty result is what
    // ParseCommandLine reports as a bad value.
    return ReadIntegerText(text.size(), [&](std::size_t i) { return static_cast<unsigned char>(text[i]); });
}

bool IsAc3BitRate(int kbps)
{
    // Only an exact match counts: 100 lies within the range of -b but is refused, while 96 and 112
    // pass.
    for (int rate : kBitRates)
        if (rate == kbps)
            return true;
    return false;
}

// `args` must not hold the program's name, since counting starts at the first switch. The steps
// run in a fixed order: help, the argument count, the switch pairs, the clash of -b and -q, then
// the paths. As help comes first, "-b 7 -h in.wav out.ac3" shows the help text although 7 is no
// valid bit rate.
ParsedCommandLine ParseCommandLine(std::span<const std::string> args)
{
    ParsedCommandLine result;
    // Help is asked for where a switch name stands; the last two arguments are
    // paths whatever they read, so a file called "-h" is encoded.
    auto isHelp = [](const std::string& arg) { return arg == "-h" || arg == "--help"; };
    // With fewer than two arguments there are no paths to protect, so a lone -h is still help. The
    // loop steps by two and sees only the places of names: in "-b -h in.wav out.ac3" the -h is the
    // value of -b and does not ask for help.
    const std::size_t names = args.size() < 2 ? args.size() : args.size() - 2;
    for (std::size_t i = 0; i < names; i += 2)
        if (isHelp(args[i])) {
            result.help = true;
            return result;
        }
    if (args.size() < 2) {
        result.error = "expected switches, then the input WAV path and the output AC-3 path (-h for help)";
        return result;
    }
    // At least two arguments are present by now, so this unsigned subtraction cannot wrap. With
    // exactly two the loop does not run and every option keeps its default.
    const std::size_t switchArgs = args.size() - 2;
    // Must outlive each pass of the loop: found points into it, and the setter is called through
    // that pointer.
    const auto table = Switches();
    // These two note that the switch was given, whatever its value, for the check after the loop.
    bool bitRateGiven = false;
    bool qualityGiven = false;
    for (std::size_t i = 0; i < switchArgs; i += 2) {
        const std::string& name = args[i];
        const Switch* found = nullptr;
        // A lone "-" is not looked up. The comparison covers the whole rest of the name, so -lf
        // does not match lfe and --b does not match b. Names in the table are distinct, so going
        // on after a match changes nothing.
        if (name.size() > 1 && name[0] == '-')
            for (const Switch& s : table)
                if (name.compare(1, std::string::npos, s.name) == 0)
                    found = &s;
        if (!found) {
            // A word without a dash often means that the paths came first: in "in.wav out.ac3 -b
            // 448" the last two arguments count as paths and in.wav stands where a switch should.
            // It gets an explanation of the order rather than "unknown switch".
            result.error = name.empty() || name[0] != '-'
                               ? Quoted(name) + " stands where a switch is expected: switches and their values "
                                                "come before the input and output paths, which are the last two "
                                                "arguments"
                               : "unknown switch " + Quoted(name) + " (-h for help)";
            return result;
        }
        // An odd number of arguments before the paths leaves the last name without a value. In "-b
        // in.wav out.ac3" switchArgs is 1, so -b is refused here instead of taking the input path
        // as its bit rate.
        if (i + 1 >= switchArgs) {
            result.error = "switch " + name + " has no value (the last two arguments are the input and output paths)";
            return result;
        }
        const std::string& text = args[i + 1];
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        const bool dnorm = found->name == std::string("dnorm");
        // The one value that is a word, so it is caught before ReadInteger would reject it. The
        // reset drops a level set by an earlier -dnorm, and continue passes over the range check
        // and the setter, which would turn dialnormAuto off again.
        if (dnorm && text == "auto") {
            result.options.dialnorm.reset();
            result.options.dialnormAuto = true;
            continue;
        }
        const std::optional<int> value = ReadInteger(text);
        // Stands before the range check so that a number outside the range, such as 96000, also
        // gets the message naming the three rates. Text that is no number falls through to the
        // general message below.
        if (value && found->name == std::string("rate") && !IsAc3SampleRate(*value)) {
            result.error = "bad value " + Quoted(text) + " for -rate: AC-3 sample rates are 32000, 44100 and 48000 Hz";
            return result;
        }
        // The test for a missing value has to come first, as the other two read the value.
        if (!value || *value < found->min || *value > found->max) {
            result.error = "bad value " + Quoted(text) + " for " + name + ": expected a whole number from " +
                           std::to_string(found->min) + " to " + std::to_string(found->max) + (dnorm ? " or auto" : "");
            return result;
        }
        // Comes after the range check, unlike the test for -rate: 1000 is answered with the range
        // 32 to 640, and only a number inside it, such as 100, gets the full list.
        if (found->name == std::string("b") && !IsAc3BitRate(*value)) {
            result.error = "bad value " + Quoted(text) + " for -b: AC-3 bit rates are 32, 40, 48, 56, 64, 80, 96, "
                           "112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576 and 640 kbit/s";
            return result;
        }
        // Reached only by a value that has passed every check above, so a refused value never gets
        // into the options.
        found->apply(result.options, *value);
        const std::string_view given = found->name;
        // Once set, the flags stay set through later switches, so -b and -q are noticed however
        // far apart they stand.
        bitRateGiven = bitRateGiven || given == "b";
        qualityGiven = qualityGiven || given == "q";
    }
    // Either would win over the other in some order: the pair is refused in any order.
    if (bitRateGiven && qualityGiven) {
        // Checked only when all pairs have been read, so a bad value or an unknown name anywhere
        // among the switches is reported ahead of this clash.
        result.error = "-b and -q cannot be given together: -b sets a constant bit rate, -q a variable one";
        return result;
    }
    // Taken over unchanged, even when they begin with a dash, because their place alone makes them
    // paths.
    result.options.input = args[args.size() - 2];
    result.options.output = args[args.size() - 1];
    // A shell passes "" on as an argument of length zero, which satisfies the count above, so
    // emptiness needs its own test. Both paths are already stored when this error is set.
    if (result.options.input.empty() || result.options.output.empty())
        result.error = "the input and output paths must not be empty";
    return result;
}

// Returns a string literal, which lives as long as the program and must not be freed. Being a raw
// literal, it reaches the output as typed, line breaks and quotes included; a closing parenthesis
// directly followed by a double quote would end it early. main prints it with fputs, so the
// percent sign in it needs no doubling.
const char* UsageText()
{
    return R"(zarvo.exe: encodes one audio file (WAV, or any audio FFmpeg decodes) to AC-3
(ATSC A/52).

usage: zarvo.exe [switch value]... input output.ac3
       zarvo.exe [switch value]... film output.mkv|.mka|.mp4|.m4v

Every switch takes a value as the next argument; switches come first, and the
last two arguments are always the input and the output path. A switch given
twice takes its last value; -b and -q together are refused. Numbers may be
written as the window's fields read them (decimal, or hex after $, x or 0x).

  -b N          bit rate in kbit/s: 32 40 48 56 64 80 96 112 128 160 192 224
                256 320 384 448 512 576 640 (default 384). A rate too low for
                the channels and switches is refused, naming the lowest at
                which any signal fits to the end (at 48 kHz: 3/2 48, 3/1 and
                2/2 40, with or without LFE; a wider -w, -s, -dynrng and
                -xbsi1/-xbsi2 need more, up to 112 for 3/2 with LFE)
  -q N          variable bit rate at constant quality 1..1023 (not with -b): N
                sets the SNR offset every frame reaches (csnroffst * 16 +
                fsnroffst = N * 11/16; a step of N is about 0.13 dB); each frame
                takes the smallest size that does, up to 640 kbit/s. The
                closing line gives the mean bit rate
  -dynrng N     dynamic range control: gain words in every block (and the
                heavier RF-mode word) from the programme's level against the
                dialogue level: 0 music light, 1 music standard, 2 film light,
                3 film standard, 4 speech; 5 none (default). The level is
                averaged over 100 ms and falls back at most 5 dB/s
  -dnorm N      dialogue level -N dB, 0..31 (0 is reserved: written as 1, warning)
  -dnorm auto   the dialogue level from the input's loudness: measured on the
                samples as they are encoded (after any remix, resampling and
                filter; with -dynrng, whose words depend on it, in a first
                pass) and set in the finished frames; it measures their integrated loudness (ITU-R
                BS.1770: K-weighted, gated, LFE left out); the level is that
                rounded to whole dB and held to 1..31, printed as "loudness:
                -18.3 LKFS, dialogue level 18". 1+1 measures each channel for
                its own level. Silence gives 31 (warning); an input shorter than
                400 ms is measured over what there is (warning)
  -cmix N       centre mix level 0 -3 dB, 1 -4.5 dB, 2 -6 dB (default 0)
  -smix N       surround mix level 0 -3 dB, 1 -6 dB, 2 -inf (default 0)
  -dsur N       Dolby Surround mode (2/0 only): 0 not indicated, 1 off, 2 on
  -m N          stereo rematrixing 0 off, 1 on (default 1)
  -w N          bandwidth code 0..60: cutoff ceil((73 + 3N) * rate / 512) Hz;
                -1 automatic (default): the rate's band, and below 160 kbit/s
                a channel, in frames whose treble lies below the threshold of
                hearing (a full-scale sine at 92 dB SPL), the band that is
                heard, or in frames with a few clearly heard partials just
                above it, a band that takes them (not with five main
                channels); -2 variable: each frame's code follows the bits
                its material leaves (narrower in dense passages, wider in
                sparse ones; no channel coupling)
  -acmod N      channel arrangement: 0 1+1 (two independent channels), 1 1/0,
                2 2/0, 3 3/0, 4 2/1, 5 3/1, 6 2/2, 7 3/2. A WAV of the same
                channel count without a mask is taken as that arrangement;
                any other is remixed (warning): down-mixed with the -cmix and
                -smix levels, up-mixed by position (mono to the centre, stereo
                to left and right). Without -acmod the arrangement comes from
                the WAV's channel mask or count; 7.1 is remixed to 3/2 with LFE.
                Every position a mask names reaches the output: the channels
                beside the centre join left and right, top channels the one
                below them, a back centre the one surround or both at -3 dB; a
                mask with no arrangement of its own takes the smallest that
                holds it. A mask naming more positions than channels is refused
  -lfe N        1: an LFE channel (with -acmod: the output has one; without:
                the WAV's mask must say so, or it has the 6 or 8 channels of
                5.1 or 7.1)
  -bwfilter N   1: low-pass the main channels at the bandwidth
  -lfefilter N  1: low-pass the LFE channel at 120 Hz
  -dcfilter N   1: high-pass every channel at 3 Hz
  -readtoeof N  1: read the audio to the end of the file when the declared data
                size is wrong (a well-formed chunk after the data still ends it)
  -rate N       output sampling rate 48000, 44100 or 32000 Hz whatever the
                input's (resampled, without a warning; DVD-Video and Blu-ray
                take 48000 only). Absent: as described below the switches
  -threads N    encode on N threads, 0..256 (0 or absent: one per core), and
                decode an input that is not WAV on as many where its decoder
                can (FLAC, WavPack...); the output is the same byte for byte
  -xbsi1 N      1: write extended bitstream information 1 (bsid 6), for
                arrangements with a centre or surround channel (1/0 and 2/0
                have no downmix to describe: nothing is written), with
  -dmixmod N      preferred downmix 0 not indicated, 1 Lt/Rt, 2 Lo/Ro
  -ltrtcmix N     Lt/Rt centre level  } 0 +3, 1 +1.5, 2 0, 3 -1.5, 4 -3,
  -lorocmix N     Lo/Ro centre level  } 5 -4.5, 6 -6 dB, 7 -inf (default 4)
  -ltrtsmix N     Lt/Rt surround level (0..2 are reserved: written as 3, warning)
  -lorosmix N     Lo/Ro surround level (likewise)
  -xbsi2 N      1: write extended bitstream information 2 (bsid 6) with
  -dsurexmod N    Dolby Surround EX mode (2/2, 3/2): 0 not indicated, 1 off, 2 on
  -dheadphon N    Dolby Headphone mode (2/0): 0 not indicated, 1 off, 2 on
  -adconvtyp N    A/D converter type 0 standard, 1 HDCD
  -s N          1: block switching: blocks with a sharp attack use two short
                transforms, so less noise is heard before the attack
  -fba N        1: fast bit allocation: fewer exponent sets, and SNR offsets
                found in about half the passes, up to three fine steps
                (0.75 dB) below the best
  -track N      the stream to encode from an input that is not WAV, by its
                number in the file (as ffprobe lists them, from 0); without it
                the file's best audio stream (a warning names the others)
  -keepsource N a film output (below): 1 keeps the track the AC-3 was made from
                (default), 0 leaves it out, the AC-3 taking its place
  -h            this text

Fields that mean nothing for the input's channel arrangement are accepted and
not written. Input: 8/16/24/32-bit integer or 32/64-bit float PCM WAV (RIFF,
RIFX, RF64) at 1 to 768 kHz, or any audio FFmpeg's libraries decode (FLAC,
AIFF, W64, CAF, WavPack, ALAC, MP3, AAC, Opus, Vorbis; the audio of MKV, MP4
or MPEG-TS files), decoded as it is encoded (no temporary file): its layout is
taken as a WAV's mask, only audio decoders are opened, damaged frames are
passed over (warning), AC-3 and E-AC-3 inputs are encoded again (warning:
already lossy). A rate outside 1 to 768 kHz is refused in any input; other
rates than 32, 44.1 and 48 kHz are resampled (warning): those
of the 11.025 kHz family (11.025, 22.05, 88.2, 176.4 kHz) to 44.1 kHz, all
others (8, 16, 24, 96, 192 kHz...) to 48 kHz.

A WAV that ends before the size its data chunk declares is encoded as far as it
goes (warning), as is one whose header gives no length (data size 0 or FFFFFFFF,
still being recorded; warning); one that holds fewer samples than its header
promised when the run began (cut while it was read) fails with exit code 4, as
does any other input that shrinks while it is decoded. The output is claimed
before the input is read through, written to a temporary file beside it and
published when complete; an existing output is never replaced, and its folder
may be renamed meanwhile.

An output named .mkv, .mka, .mp4 or .m4v is a film: a copy of the input with
every stream it holds (video, each audio track, subtitles, attachments,
chapters, tags) copied packet for packet, and the AC-3 added right after the
track it was made from, with that track's language and default flag and a
title that says what it is ("AC-3 5.1 448 kbit/s"; a variable rate is not
named). A WAV, a FLAC or any input holding its audio alone gives a file with
the one AC-3 track. A stream the container cannot hold (an MP4 takes no
SubRip or ASS subtitles and no attachments, an .mka no video) is refused with
exit code 2, naming it, before anything is written; .mkv holds them all. The
AC-3 is encoded into an unnamed file in the output's folder, then the film is
written under a temporary name and published whole, as an .ac3 is.

Output lines:
"progress: N%", "warning: ...", "error: ...", and a closing summary.

Exit codes: 0 done, 1 bad command line (or a bit rate too low for the
channels), 2 input file problem, 3 output file problem, 4 encoder failure or an
input that ended early, 128 + N ended by signal N (130 SIGINT, 143 SIGTERM,
141 SIGPIPE when the reader of the output lines is gone) with the temporary file
removed; a signal that comes once the output is complete leaves it and exits 0.
SIGUSR1 and SIGUSR2 are ignored.
)";
}
