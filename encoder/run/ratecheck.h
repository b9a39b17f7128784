#pragma once
// Whether a constant bit rate leaves room for the channels and switches of an
// encode, found by encoding a few frames of the densest material there is.

#include "run/ac3settings.h"

#include <optional>

// The lowest AC-3 bit rate, from the one in `options` up, at which every
// probe frame fits; none when not even 640 kbit/s does.
std::optional<int> LowestFittingBitRate(const EncoderOptions& options, const ChannelChoice& channels,
                                        int sampleRate);
