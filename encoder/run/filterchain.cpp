/*
 * Joins the filters the switches ask for into one comma-separated libavfilter description, the DC
 * high-pass first, and spells a channel mask out as the names a filter's c= option takes.
 */
#include "run/filterchain.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <vector>

namespace {

std::string ChannelNames(std::uint64_t mask)
{
    std::string names;
    for (int bit = 0; bit < 64; ++bit) {
        if (!(mask >> bit & 1))
            continue;
        char name[32] = {};
        av_channel_name(name, sizeof name, AVChannel(bit));
        names += (names.empty() ? "" : "|") + std::string(name);
    }
    return names;
}

} // namespace

std::string FilterChain(const EncoderOptions& o, const ChannelChoice& channels, double bandwidthHz)
{
    std::vector<std::string> parts;
    if (o.dcFilter)
        parts.push_back("highpass=f=3");
    // The LFE bit is cleared so this low-pass passes that channel by: a mask of front left, front
    // right and LFE gives c=FL|FR.
    if (o.bandwidthFilter && bandwidthHz > 0)
        parts.push_back("lowpass=f=" + std::to_string(bandwidthHz) + ":c=" +
                        ChannelNames(channels.mask & ~AV_CH_LOW_FREQUENCY));
    if (o.lfeFilter && channels.lfe)
        parts.push_back("lowpass=f=120:c=LFE");
    std::string chain;
    for (const std::string& part : parts)
        chain += (chain.empty() ? "" : ",") + part;
    return chain;
}
