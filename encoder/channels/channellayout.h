#pragma once
// The AC-3 channel arrangement of an encode, chosen from the switches and the
// WAV, and how the WAV's channels become the encoded ones.

#include "channels/remix.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ChannelChoice {
    int acmod = 0;             // the AC-3 audio coding mode written, 0..7 (0: 1+1, two independent channels)
    bool lfe = false;          // lfeon
    std::uint64_t mask = 0;    // the encoded channels as an FFmpeg mask, in its native order (1+1: FL|FR)
    RemixMatrix remix;         // [encoded channel][WAV channel]; empty: the WAV's channels as they are
    std::string remixNote;     // for one warning line when there is a remix
    std::string error;         // empty when the arrangement can be chosen
    bool inputProblem = false; // the error lies in the WAV's channels, not in the switches
};

// `wavMask` is 0 when the WAV carries no channel mask. With -acmod, a WAV of
// another arrangement is remixed; without it the WAV's own arrangement is
// encoded (7.1 is remixed to 3/2 with LFE). `wav` false: the input is another kind of file
// whose channel layout gave the mask, and the messages say so.
ChannelChoice ChooseChannels(int wavChannels, std::uint64_t wavMask, std::optional<int> acmodSwitch,
                             std::optional<bool> lfeSwitch, MixLevels levels = {}, bool wav = true);

// The encoded channels in the order an AC-3 frame carries them (L C R, then
// the surrounds, LFE last), each as its bit of ChannelChoice::mask.
std::vector<std::uint64_t> Ac3ChannelOrder(const ChannelChoice& choice);

bool HasCenter(int acmod);     // a centre channel besides left and right
bool HasSurround(int acmod);
int FullBandwidthChannels(int acmod);
std::string ArrangementName(int acmod, bool lfe);  // "3/2 with LFE"
std::string DescribeMask(std::uint64_t mask);
