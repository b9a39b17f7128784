#pragma once
// The libavfilter chain the switches ask for: a high-pass against DC, a low-pass
// at the bandwidth, one on the LFE.

#include "channels/channellayout.h"
#include "run/encoderoptions.h"

#include <string>

// Empty when no filter is asked for; `bandwidthHz` 0 leaves the bandwidth's out.
std::string FilterChain(const EncoderOptions& options, const ChannelChoice& channels, double bandwidthHz);
