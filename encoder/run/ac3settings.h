#pragma once
// The encoder settings that realise the switches for one input.

#include "a52/a52encoder.h"
#include "channels/channellayout.h"
#include "run/encoderoptions.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Ac3Settings {
    int sampleRate = 48000;
    std::uint64_t channelMask = 0;
    std::int64_t bitRate = 384000;
    a52::EncoderSettings core;
    std::vector<std::string> warnings;                         // what could not be done as asked
};

Ac3Settings MakeAc3Settings(const EncoderOptions& options, const ChannelChoice& channels, int sampleRate);
