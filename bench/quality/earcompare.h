#pragma once
// A decode against its reference, per channel and as a whole (the LFE judged below 400 Hz and
// left out of the whole).

#include "earscore.h"

#include <string>
#include <vector>

namespace quality {

struct Comparison {
    int lag = 0;
    std::vector<ChannelScore> channels;
    ChannelScore whole;
    double bandwidthKhz = 0.0;
};

Comparison Compare(const Pcm& reference, const Pcm& decoded, int rate);

// A table per channel, or one line for scripts: Total NMR (dB), RDF (%), SNR (dB), bandwidth
// (kHz), lag (samples).
void PrintTable(const Comparison& comparison, int rate);
void PrintLine(const Comparison& comparison);

} // namespace quality
