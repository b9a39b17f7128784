#include "channels/channelfold.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <vector>

namespace {

// The 18 positions a WAV channel mask defines.
constexpr std::uint64_t kWavPositions = (std::uint64_t(1) << 18) - 1;

std::string Name(std::uint64_t bit)
{
    char name[32] = {};
    av_channel_name(name, sizeof name, AVChannel(__builtin_ctzll(bit)));
    return name;
}

struct Share {
    std::uint64_t to;
    double weight;
};

} // namespace

ChannelFold FoldChannels(std::uint64_t mask)
{
    ChannelFold fold;
    if (mask == 0 || (mask & ~kWavPositions) != 0)
        return fold;
    fold.possible = true;
    if (ChannelPositionsKnown(mask)) {
        fold.mask = mask;
        return fold;
    }

    constexpr double kMinus3dB = 0.70710678;
    const std::uint64_t sides = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
    const std::uint64_t backs = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT | AV_CH_TOP_BACK_LEFT | AV_CH_TOP_BACK_RIGHT;
    // The surround pair: the sides when the WAV has them, else the backs.
    const bool useSides = (mask & sides) != 0;
    const std::uint64_t left = useSides ? AV_CH_SIDE_LEFT : AV_CH_BACK_LEFT;
    const std::uint64_t right = useSides ? AV_CH_SIDE_RIGHT : AV_CH_BACK_RIGHT;
    const bool pair = (mask & (sides | backs)) != 0;

    auto shares = [&](std::uint64_t bit) -> std::vector<Share> {
        switch (bit) {
        case AV_CH_FRONT_LEFT_OF_CENTER: case AV_CH_TOP_FRONT_LEFT: return {{AV_CH_FRONT_LEFT, 1}};
        case AV_CH_FRONT_RIGHT_OF_CENTER: case AV_CH_TOP_FRONT_RIGHT: return {{AV_CH_FRONT_RIGHT, 1}};
        case AV_CH_TOP_CENTER: case AV_CH_TOP_FRONT_CENTER: return {{AV_CH_FRONT_CENTER, 1}};
        case AV_CH_BACK_LEFT: case AV_CH_SIDE_LEFT: case AV_CH_TOP_BACK_LEFT: return {{left, 1}};
        case AV_CH_BACK_RIGHT: case AV_CH_SIDE_RIGHT: case AV_CH_TOP_BACK_RIGHT: return {{right, 1}};
        case AV_CH_BACK_CENTER: case AV_CH_TOP_BACK_CENTER:
            if (pair)
                return {{left, kMinus3dB}, {right, kMinus3dB}};
            return {{AV_CH_BACK_CENTER, 1}};
        default: return {{bit, 1}};    // front left, centre, right, LFE
        }
    };

    std::vector<std::uint64_t> wavBits;
    for (int b = 0; b < 18; ++b)
        if (mask >> b & 1)
            wavBits.push_back(std::uint64_t(1) << b);
    for (std::uint64_t bit : wavBits)
        for (const Share& share : shares(bit))
            fold.mask |= share.to;
    if (fold.mask & (left | right))
        fold.mask |= left | right;                  // a lone surround gets its partner, silent
    if ((fold.mask & ~AV_CH_LOW_FREQUENCY) == 0)
        fold.mask |= AV_CH_FRONT_CENTER;            // LFE alone: a silent centre to go with it

    std::vector<std::uint64_t> folded;
    for (int b = 0; b < 64; ++b)
        if (fold.mask >> b & 1)
            folded.push_back(std::uint64_t(1) << b);
    auto indexOf = [&](std::uint64_t bit) {
        int i = 0;
        while (folded[std::size_t(i)] != bit)
            ++i;
        return std::size_t(i);
    };
    fold.matrix.assign(folded.size(), std::vector<double>(wavBits.size(), 0.0));
    std::vector<int> sharers(folded.size(), 0);
    for (std::size_t in = 0; in < wavBits.size(); ++in)
        for (const Share& share : shares(wavBits[in])) {
            fold.matrix[indexOf(share.to)][in] = share.weight;
            ++sharers[indexOf(share.to)];
        }
    for (std::size_t out = 0; out < folded.size(); ++out)
        if (sharers[out] > 1)
            for (double& g : fold.matrix[out])
                g /= std::sqrt(double(sharers[out]));

    for (std::size_t in = 0; in < wavBits.size(); ++in) {
        const auto to = shares(wavBits[in]);
        if (to.size() == 1 && to[0].to == wavBits[in] && sharers[indexOf(to[0].to)] == 1)
            continue;                               // stays where it is, alone
        std::string note = Name(wavBits[in]) + " into " + Name(to[0].to);
        if (to.size() > 1)
            note += " and " + Name(to[1].to);
        const double gain = fold.matrix[indexOf(to[0].to)][in];
        if (gain < 0.999)
            note += " at " + Decibels(gain);
        fold.description += (fold.description.empty() ? "" : ", ") + note;
    }
    return fold;
}

RemixMatrix ComposeRemix(const RemixMatrix& second, const RemixMatrix& first)
{
    const std::size_t inputs = first.empty() ? 0 : first[0].size();
    RemixMatrix result(second.size(), std::vector<double>(inputs, 0.0));
    for (std::size_t out = 0; out < second.size(); ++out)
        for (std::size_t mid = 0; mid < first.size(); ++mid)
            for (std::size_t in = 0; in < inputs; ++in)
                result[out][in] += second[out][mid] * first[mid][in];
    return result;
}
