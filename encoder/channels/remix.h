#pragma once
// How the channels of a WAV are mixed into the channels AC-3 encodes: a down-mix
// with the centre and surround levels the stream announces, an up-mix that
// places each channel where it belongs.

#include <cstdint>
#include <string>
#include <vector>

// Coefficients as the -cmix and -smix codes give them (the stream's cmixlev, surmixlev).
struct MixLevels {
    double centre = 0.7071;    // -3 dB
    double surround = 0.7071;  // -3 dB
};
MixLevels MixLevelsFor(int centreMixCode, int surroundMixCode);

// matrix[out][in]: the weight of input channel `in` in output channel `out`.
using RemixMatrix = std::vector<std::vector<double>>;

struct Remix {
    RemixMatrix matrix;
    std::string description;   // what was done, e.g. "centre into left and right at -3 dB, LFE dropped"
};

// `from` and `to` are FFmpeg channel masks, channels in their native order.
// `to` may be 1+1 (dual mono): two independent channels carried as FL|FR.
// Both must be masks ChannelPositionsKnown accepts.
Remix MakeRemix(std::uint64_t from, std::uint64_t to, bool toDualMono, MixLevels levels);

// Scales the whole matrix so that no output's gains add up to more than 1
// (a full-scale input cannot overload it); returns the gain applied.
double LimitPeak(RemixMatrix& matrix);

std::string Decibels(double gain);   // "-3.0 dB", "-inf dB"

// True for the masks a remix can start from: the AC-3 arrangements (with side
// or back surrounds) and 7.1.
bool ChannelPositionsKnown(std::uint64_t mask);
