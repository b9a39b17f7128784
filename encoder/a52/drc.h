#pragma once
// Dynamic range control: per-block gain words from the programme's level and a profile.
//
// Level: the mean square over the channels (LFE left out by the caller) of each 256-sample
// half-block, in dB (a full-scale sine reads -3 dBFS). A frame's six new half-blocks
// [F*1536 + 256k, +256) give the levels of its six blocks: block k's window ends there.
//
// Smoothing, chosen against pumping:
// - attack: the level is the power averaged over the last 100 ms, so a step up is followed
//   within 100 ms, while a single drum hit of a few ms lifts it by little;
// - release: the smoothed level falls at most 5 dB/s (a peak follower with a linear release in
//   dB), so the gain does not swell in the gaps between notes or words; after a drop of D dB
//   it settles within D/5 s.
// The level is clamped to the span where the profile's curve is not flat before smoothing, so
// a level older than that span divided by the release rate can never matter: the gains of a
// frame are an exact, pure function of the powers of the LookbackHalfBlocks() half-blocks
// before it and its own six. To start at any frame F (a worker of a multi-threaded encode),
// Prime() with the powers and peaks of half-blocks [6F - lookback, 6F); half-blocks before the
// file start count as silence. The gains then match a sequential run bit for bit.
//
// RF mode (the compr word, one per frame): decoders raise the level by 11 dB and apply compr
// instead of dynrng. Its gain is the same profile's, limited so that the frame's peaks, raised
// by those 11 dB, stay below full scale; the peak follows the same 5 dB/s release.

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace a52 {

enum class DrcProfile { MusicLight = 0, MusicStandard, FilmLight, FilmStandard, Speech, None };

// Static curve: the gain in dB for an average level in dBFS and a dialogue level of
// -dialnorm dBFS (dialnorm 1..31; 0 reads as 31). Another dialnorm shifts the curve.
double DrcStaticGainDb(DrcProfile profile, double levelDbfs, int dialnorm);

// The 8-bit dynrng word: gain 2^(X+1) * 0.1YYYYY (binary), X the signed top three bits.
// Gains are clamped to the word's range (-24.08 .. +23.95 dB) and rounded to the nearest code.
std::uint8_t DynrngCode(double gainDb);
double DynrngGainDb(std::uint8_t code);

// The 8-bit compr word: gain 2^(X+1) * 0.1YYYY (binary), X the signed top four bits
// (-48.16 .. +47.88 dB). Rounded down, so that a limit is never exceeded.
std::uint8_t ComprCode(double gainDb);
double ComprGainDb(std::uint8_t code);

// Mean square, and peak magnitude, over the channels of consecutive 256-sample half-blocks:
// out[i] covers samples [256i, 256i + 256) of every channel.
void HalfBlockPowers(std::span<const std::span<const float>> channels, std::span<float> out);
void HalfBlockPeaks(std::span<const std::span<const float>> channels, std::span<float> out);

// The gain words of one frame.
struct FrameDrc {
    std::array<std::uint8_t, 6> dynrng{};
    std::uint8_t compr = 0;
    std::array<double, 6> dynrngDb{};   // before coding
    double comprDb = 0.0;
};

class DrcGain {
public:
    // Throws std::invalid_argument for DrcProfile::None (no gain words are written then).
    DrcGain(DrcProfile profile, int dialnorm, int sampleRate);

    // How many half-blocks before a frame its gains depend on.
    static int LookbackHalfBlocks(int sampleRate);

    // Restarts from the given earlier powers and peaks (as many of each, oldest first; only the
    // last lookback count; a shorter history is preceded by silence). A new DrcGain is primed
    // with silence.
    void Prime(std::span<const float> earlierPowers, std::span<const float> earlierPeaks);

    // Takes the six half-block powers and peaks of the next frame and gives its gain words.
    FrameDrc NextFrame(std::span<const float> framePowers, std::span<const float> framePeaks);

private:
    struct Candidate {
        std::int64_t index;
        double level;
    };
    // A maximum over the recent values, each lowered by the release since it came.
    class DecayingMaximum {
    public:
        DecayingMaximum(double releasePerStep, std::int64_t window) : release_(releasePerStep), window_(window) {}
        double Push(std::int64_t now, double value);
        void Clear() { candidates_.clear(); }

    private:
        double release_;
        std::int64_t window_;
        std::deque<Candidate> candidates_; // values that may still be the decayed maximum
    };
    struct Levels {
        double average; // on the table's dialogue level
        double peakDb;
    };
    Levels Push(float power, float peak);

    DrcProfile profile_;
    int dialnorm_;
    int attackHalfBlocks_;
    int lookback_;
    double releasePerHalfBlock_;
    double lowestDb_, highestDb_;
    std::vector<float> powers_;       // the last attackHalfBlocks_ powers, a ring
    std::int64_t count_ = 0;
    DecayingMaximum average_;
    DecayingMaximum peak_;
};

} // namespace a52
