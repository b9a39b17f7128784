#pragma once
// Pre-echo on recordings: the coding error in the milliseconds before each onset of the input.
// Onsets are found in each channel on its own (a drum panned left has none on the right), as a
// broadband rise of energy over the tens of milliseconds before it, so that a snare over a
// cymbal's wash counts as a piano's hammer over its held chord does.

#include "decodedpcm.h"

#include <cstdint>
#include <vector>

namespace quality {

struct Onset {
    int channel = 0;
    std::int64_t at = 0; // sample of the input
};

// Onsets of the full-range channels (the LFE left out).
std::vector<Onset> FindOnsets(const Pcm& input, int rate);

// The coder's bandwidth of a decode (CodedBandwidthKhz over the full-range channels), in Hz.
double CodedBandwidthHz(const Pcm& input, const Pcm& decoded, int lag, int rate);

struct OnsetEcho {
    // Error energy below `cutoffHz` in the 1-8 ms before the onsets against the input's energy
    // in the 8 ms from them (dB), summed over the onsets. Decodes are compared below the
    // narrower of their bandwidths: above it the error is the treble one of them did not code
    // (a cymbal's wash before a snare), not noise spread before an attack.
    double preEchoDb = 0.0;
    // The same error against the error in the 12-40 ms before the onsets, per sample (dB): how far
    // the error rises before an onset above what the steady sound before it had.
    double riseDb = 0.0;
};

// `decoded` starts `lag` samples after the input.
OnsetEcho MeasureOnsetEcho(const Pcm& input, const Pcm& decoded, int lag, int rate, const std::vector<Onset>& onsets,
                           double cutoffHz);

} // namespace quality
