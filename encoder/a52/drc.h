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
// Prime() with the powers of half-blocks [6F - lookback, 6F); half-blocks before the file
// start count as silence. The gains then match a sequential run bit for bit.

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

// Mean square over the channels of consecutive 256-sample half-blocks: out[i] covers samples
// [256i, 256i + 256) of every channel.
void HalfBlockPowers(std::span<const std::span<const float>> channels, std::span<float> out);

class DrcGain {
public:
    // Throws std::invalid_argument for DrcProfile::None (no gain words are written then).
    DrcGain(DrcProfile profile, int dialnorm, int sampleRate);

    // How many half-block powers before a frame its gains depend on.
    static int LookbackHalfBlocks(int sampleRate);

    // Restarts from the given earlier powers (oldest first; only the last lookback count; a
    // shorter history is preceded by silence). A new DrcGain is primed with silence.
    void Prime(std::span<const float> earlierPowers);

    // Takes the six half-block powers of the next frame and gives its six blocks' gains.
    std::array<double, 6> NextFrameGainsDb(std::span<const float> framePowers);
    std::array<std::uint8_t, 6> NextFrameCodes(std::span<const float> framePowers);

private:
    struct Candidate {
        std::int64_t index;
        double level;
    };
    double Push(float power);

    DrcProfile profile_;
    int dialnorm_;
    int attackHalfBlocks_;
    double releasePerHalfBlock_;
    std::int64_t releaseWindow_;
    double lowestDb_, highestDb_;
    std::vector<float> powers_;       // the last attackHalfBlocks_ powers, a ring
    std::int64_t count_ = 0;
    std::deque<Candidate> candidates_; // levels that may still be the decayed maximum
};

} // namespace a52
