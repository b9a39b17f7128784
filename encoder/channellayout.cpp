#include "channellayout.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <array>

namespace {

constexpr std::uint64_t kLfe = AV_CH_LOW_FREQUENCY;

// Index: acmod 1..7. The surround channels sit at the back, as WAV masks put them.
constexpr std::array<std::uint64_t, 8> kAcmodMasks = {
    0,
    AV_CH_LAYOUT_MONO,
    AV_CH_LAYOUT_STEREO,
    AV_CH_LAYOUT_SURROUND,                       // 3/0
    AV_CH_LAYOUT_STEREO | AV_CH_BACK_CENTER,     // 2/1
    AV_CH_LAYOUT_4POINT0,                        // 3/1
    AV_CH_LAYOUT_QUAD,                           // 2/2
    AV_CH_LAYOUT_5POINT0_BACK,                   // 3/2
};

constexpr const char* kAcmodNames[8] = {"1+1", "1/0", "2/0", "3/0", "2/1", "3/1", "2/2", "3/2"};

int Channels(std::uint64_t mask) { return __builtin_popcountll(mask); }

// acmod of a mask, or 0 when AC-3 has no arrangement for it.
int AcmodOfMask(std::uint64_t mask)
{
    const std::uint64_t main = mask & ~kLfe;
    const std::uint64_t sides = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
    const std::uint64_t backs = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
    for (int acmod = 1; acmod < 8; ++acmod) {
        const std::uint64_t m = kAcmodMasks[acmod];
        if (main == m || ((m & backs) == backs && main == ((m & ~backs) | sides)))
            return acmod;
    }
    return 0;
}

ChannelChoice Make(int acmod, bool lfe, int wavChannels)
{
    ChannelChoice c;
    c.acmod = acmod;
    c.lfe = lfe;
    if (acmod == 0) {
        c.error = "1+1 dual mono (-acmod 0) cannot be encoded here";
        return c;
    }
    if (acmod == 6 && lfe) {
        c.error = "2/2 with LFE (-acmod 6 -lfe 1) cannot be encoded here";
        return c;
    }
    c.mask = kAcmodMasks[acmod] | (lfe ? kLfe : 0);
    if (Channels(c.mask) != wavChannels)
        c.error = std::string(kAcmodNames[acmod]) + (lfe ? " with LFE" : "") + " needs " +
                  std::to_string(Channels(c.mask)) + " channels, the input has " + std::to_string(wavChannels);
    return c;
}

} // namespace

ChannelChoice ChooseChannels(int wavChannels, std::uint64_t wavMask, std::optional<int> acmodSwitch,
                             std::optional<bool> lfeSwitch)
{
    if (acmodSwitch)
        return Make(*acmodSwitch, lfeSwitch.value_or(false), wavChannels);

    if (wavMask != 0 && Channels(wavMask) == wavChannels) {
        const bool wavLfe = (wavMask & kLfe) != 0;
        ChannelChoice c;
        if (lfeSwitch && *lfeSwitch != wavLfe) {
            c.error = std::string("-lfe ") + (*lfeSwitch ? "1" : "0") + " contradicts the WAV's channel mask (" +
                      DescribeMask(wavMask) + ")";
            return c;
        }
        c.acmod = AcmodOfMask(wavMask);
        c.lfe = wavLfe;
        c.mask = wavMask;
        if (c.acmod == 0 || (c.acmod == 6 && c.lfe))
            c.error = "AC-3 has no channel arrangement for the WAV's channels (" + DescribeMask(wavMask) + ")";
        return c;
    }

    // No usable mask: the usual arrangement for the channel count.
    const bool lfe = lfeSwitch.value_or(wavChannels == 6);
    const int main = wavChannels - (lfe ? 1 : 0);
    constexpr std::array<int, 6> kAcmodForCount = {0, 1, 2, 3, 6, 7};
    if (main < 1 || main > 5) {
        ChannelChoice c;
        c.error = "AC-3 cannot carry " + std::to_string(wavChannels) + " channels" + (lfe ? " with LFE" : "");
        return c;
    }
    return Make(kAcmodForCount[main], lfe, wavChannels);
}

bool HasCenter(int acmod) { return (acmod & 1) && acmod != 1; }
bool HasSurround(int acmod) { return (acmod & 4) != 0; }

int FullBandwidthChannels(int acmod)
{
    constexpr std::array<int, 8> counts = {2, 1, 2, 3, 3, 4, 4, 5};
    return counts[acmod & 7];
}

std::string DescribeMask(std::uint64_t mask)
{
    AVChannelLayout layout{};
    av_channel_layout_from_mask(&layout, mask);
    char text[128] = {};
    av_channel_layout_describe(&layout, text, sizeof text);
    av_channel_layout_uninit(&layout);
    return text;
}
