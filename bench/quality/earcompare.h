#pragma once
// A decode against its reference, per channel and as a whole (the LFE judged below 400 Hz and
// left out of the whole): in the ear model's long frames, and again in frames of 256 samples
// (5.3 ms), where noise spread before an attack is not hidden by the attack itself.

#include "earscore.h"

#include <string>
#include <vector>

namespace quality {

struct Comparison {
    int lag = 0;
    std::vector<ChannelScore> channels, shortChannels;
    ChannelScore whole, shortWhole;
    double bandwidthKhz = 0.0;
};

Comparison Compare(const Pcm& reference, const Pcm& decoded, int rate);

// A table per channel, or one line for scripts: Total NMR (dB), RDF (%), SNR (dB), bandwidth
// (kHz), lag (samples), Total NMR in short frames (dB).
void PrintTable(const Comparison& comparison, int rate);
void PrintLine(const Comparison& comparison);
// Per band of the long frames: centre frequency and the mean noise-to-mask ratio over the
// full-range channels, to see where the noise is heard.
void PrintBands(const Comparison& comparison);

} // namespace quality
