#pragma once
// The AC-3 channel arrangement of an encode, chosen from the switches and the WAV.

#include <cstdint>
#include <optional>
#include <string>

struct ChannelChoice {
    std::uint64_t mask = 0;   // FFmpeg channel mask, channels in WAV order
    int acmod = 0;            // AC-3 audio coding mode 1..7
    bool lfe = false;
    std::string error;        // empty when the arrangement can be encoded
};

// `wavMask` is 0 when the WAV carries no channel mask.
ChannelChoice ChooseChannels(int wavChannels, std::uint64_t wavMask, std::optional<int> acmodSwitch,
                             std::optional<bool> lfeSwitch);

bool HasCenter(int acmod);     // a centre channel besides left and right
bool HasSurround(int acmod);
int FullBandwidthChannels(int acmod);
std::string DescribeMask(std::uint64_t mask);
