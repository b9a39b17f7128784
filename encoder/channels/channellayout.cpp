/*
 * Settles which AC-3 arrangement an input gets, from its channel count, its position mask and the
 * -acmod and -lfe switches. ChooseChannels picks the mask that stands for the input, has
 * FoldChannels fold it, and then leaves by one of three ways: Failure with an error text,
 * AsTheyAre when the channels can be encoded unmixed, or Remixed, which builds the matrix and the
 * warning text. Ac3ChannelOrder turns the chosen mask into frame order. ChooseChannels indexes
 * kAcmodMasks with the switch value directly, so that value must already lie in 0..7.
 */
#include "channels/channellayout.h"

#include "channels/channelfold.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <array>

namespace {

constexpr std::uint64_t kLfe = AV_CH_LOW_FREQUENCY;

// Index: acmod 0..7. The surround channels sit at the back, as WAV masks put
// them; 1+1 is carried as a pair of front channels.
constexpr std::array<std::uint64_t, 8> kAcmodMasks = {
    AV_CH_LAYOUT_STEREO,                         // 1+1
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

// acmod of a mask, or -1 when AC-3 has no arrangement for it.
int AcmodOfMask(std::uint64_t mask)
{
    const std::uint64_t main = mask & ~kLfe;
    const std::uint64_t sides = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
    const std::uint64_t backs = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
    // The loop starts at 1 because 1+1 and 2/0 share the stereo mask: a stereo mask gives 2, and
    // dual mono comes only from -acmod 0. The second test lets side surrounds stand for back ones,
    // so FL FR FC SL SR matches the 3/2 entry once its back pair is swapped for sides.
    for (int acmod = 1; acmod < 8; ++acmod) {
        const std::uint64_t m = kAcmodMasks[acmod];
        if (main == m || ((m & backs) == backs && main == ((m & ~backs) | sides)))
            return acmod;
    }
    return -1;
}

// The usual arrangement of a WAV without a channel mask, or 0 for none.
std::uint64_t UsualMask(int channels)
{
    // Five and six channels are given back surrounds, eight both pairs; seven, and counts above
    // eight, give 0.
    switch (channels) {
    case 1: return AV_CH_LAYOUT_MONO;
    case 2: return AV_CH_LAYOUT_STEREO;
    case 3: return AV_CH_LAYOUT_SURROUND;
    case 4: return AV_CH_LAYOUT_QUAD;
    case 5: return AV_CH_LAYOUT_5POINT0_BACK;
    case 6: return AV_CH_LAYOUT_5POINT1_BACK;
    case 8: return AV_CH_LAYOUT_7POINT1;
    default: return 0;
    }
}

ChannelChoice Failure(std::string error, bool inputProblem)
{
    // Everything else keeps its default, and acmod 0 then looks like 1+1, so error has to be
    // tested before the rest is used.
    ChannelChoice c;
    c.error = std::move(error);
    c.inputProblem = inputProblem;
    return c;
}

ChannelChoice AsTheyAre(int acmod, bool lfe, std::uint64_t mask)
{
    ChannelChoice c;
    c.acmod = acmod;
    c.lfe = lfe;
    c.mask = mask;
    return c;
}

// `fold` is FoldChannels(from): the remix starts from its positions.
ChannelChoice Remixed(std::uint64_t from, const ChannelFold& fold, int acmod, bool lfe, MixLevels levels)
{
    ChannelChoice c = AsTheyAre(acmod, lfe, kAcmodMasks[acmod] | (lfe ? kLfe : 0));
    // Acmod 0 and 2 give the same FL|FR mask, so MakeRemix is told separately when dual mono is
    // meant.
    const Remix remix = MakeRemix(fold.mask, c.mask, acmod == 0, levels);
    std::string description = remix.description;
    c.remix = remix.matrix;
    // A folded input takes two steps, WAV channels to folded positions and those to encoded
    // channels; the composed matrix does both at once. MakeRemix limited only its own half, and
    // two channels folded together at -3 dB already add up to 1.41, so the product has to be
    // limited again.
    if (!fold.matrix.empty()) {
        c.remix = ComposeRemix(remix.matrix, fold.matrix);
        const double gain = LimitPeak(c.remix);
        description = fold.description + (description.empty() ? "" : ", " + description);
        if (gain < 1.0)
            description += ", all at " + Decibels(gain) + " so that nothing overloads";
    }
    c.remixNote = "remixing " + DescribeMask(from) + " to " + ArrangementName(acmod, lfe) +
                  (description.empty() ? "" : ": " + description);
    return c;
}

// The arrangement with the fewest channels that has a place for every folded
// position; 3/2 when none has (sides and backs both).
int SmallestArrangementFor(std::uint64_t folded)
{
    const std::uint64_t sides = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
    const std::uint64_t backs = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
    // The table holds only back pairs, so a side pair on its own is renamed first: FL FR SL SR
    // becomes the quad mask and gives 2/2. With both pairs present the side bits fit no entry, and
    // best keeps its starting value 7.
    std::uint64_t places = folded & ~kLfe;
    if ((places & sides) && !(places & backs))
        places = (places & ~sides) | backs;
    int best = 7;
    for (int acmod = 1; acmod < 8; ++acmod)
        if ((places & ~kAcmodMasks[acmod]) == 0 && Channels(kAcmodMasks[acmod]) < Channels(kAcmodMasks[best]))
            best = acmod;
    return best;
}

// How messages name the input and the way it gives its positions.
struct InputWords {
    std::string owner;     // "the WAV's"
    std::string mask;      // "channel mask"
};

InputWords WordsFor(bool wav)
{
    return wav ? InputWords{"the WAV's", "channel mask"} : InputWords{"the file's", "channel layout"};
}

std::string CannotCarry(int wavChannels, std::uint64_t mask, const InputWords& words)
{
    if (mask != 0)
        return "AC-3 has no channel arrangement for " + words.owner + " channels (" + DescribeMask(mask) + ")";
    return "AC-3 cannot carry " + std::to_string(wavChannels) + " channels without a " + words.mask;
}

} // namespace

ChannelChoice ChooseChannels(int wavChannels, std::uint64_t wavMask, std::optional<int> acmodSwitch,
                             std::optional<bool> lfeSwitch, MixLevels levels, bool wav)
{
    const InputWords words = WordsFor(wav);
    if (wavMask != 0 && Channels(wavMask) > wavChannels)
        return Failure(words.owner + " " + words.mask + " names " + std::to_string(Channels(wavMask)) + " channels (" +
                           DescribeMask(wavMask) + ") but it holds " + std::to_string(wavChannels),
                       true);
    // A mask naming fewer positions than there are channels is set aside as if there were none:
    // six channels with a stereo mask are taken as 5.1 with back surrounds.
    const bool maskUsable = wavMask != 0 && Channels(wavMask) == wavChannels;
    const std::uint64_t wavArrangement = maskUsable ? wavMask : UsualMask(wavChannels);
    const ChannelFold fold = FoldChannels(wavArrangement);
    const bool positionsKnown = fold.possible;

    if (acmodSwitch) {
        const int acmod = *acmodSwitch;
        // With -acmod a missing -lfe means no LFE, so -acmod 7 alone on a 5.1 WAV goes to Remixed
        // and drops that channel.
        const bool lfe = lfeSwitch.value_or(false);
        const std::uint64_t target = kAcmodMasks[acmod] | (lfe ? kLfe : 0);
        // Where no mask says otherwise the switches say what the channels are;
        // a mask of the same arrangement is kept as it is (sides stay sides).
        if (Channels(target) == wavChannels && (!maskUsable || acmod == 0 || !positionsKnown))
            return AsTheyAre(acmod, lfe, target);
        if (maskUsable && acmod != 0 && AcmodOfMask(wavMask) == acmod && ((wavMask & kLfe) != 0) == lfe)
            return AsTheyAre(acmod, lfe, wavMask);
        if (!positionsKnown)
            return Failure(CannotCarry(wavChannels, maskUsable ? wavMask : 0, words), true);
        return Remixed(wavArrangement, fold, acmod, lfe, levels);
    }

    if (!positionsKnown)
        return Failure(CannotCarry(wavChannels, maskUsable ? wavMask : 0, words), true);
    const bool wavLfe = (wavArrangement & kLfe) != 0;
    // Without -acmod, -lfe can only confirm what the arrangement already has. A disagreement is an
    // error, worded differently for a mask and for a bare channel count.
    if (lfeSwitch && *lfeSwitch != wavLfe) {
        if (maskUsable)
            return Failure(std::string("-lfe ") + (*lfeSwitch ? "1" : "0") + " contradicts " + words.owner + " " + words.mask + " (" +
                               DescribeMask(wavMask) + ")",
                           false);
        if (*lfeSwitch)
            return Failure("-lfe 1 would take the last of " + words.owner + " " + std::to_string(wavChannels) +
                               " channels (it has no " + words.mask + ") as LFE, leaving fewer main channels than it has; "
                               "give -acmod with -lfe 1 to say which arrangement it is",
                           false);
        return Failure("-lfe 0 leaves " + std::to_string(wavChannels) + " main channels, more than AC-3 carries",
                       false);
    }
    const int acmod = AcmodOfMask(wavArrangement);
    if (acmod >= 0)
        return AsTheyAre(acmod, wavLfe, wavArrangement);
    // Both surround pairs are present here, which no table entry holds, so the target is fixed.
    if (wavArrangement == AV_CH_LAYOUT_7POINT1)
        return Remixed(wavArrangement, fold, 7, true, levels);
    // The arrangement is sized by the folded positions, not by the ones the WAV names.
    return Remixed(wavArrangement, fold, SmallestArrangementFor(fold.mask), wavLfe, levels);
}

std::vector<std::uint64_t> Ac3ChannelOrder(const ChannelChoice& choice)
{
    std::vector<std::uint64_t> order;
    // Pushes those bits of its argument that the mask has. Back and side of one hand can be asked
    // for together because a chosen mask holds one surround pair at most: 3/2 with LFE and sides
    // gives FL, FC, FR, SL, SR, LFE.
    auto take = [&](std::uint64_t bits) {
        for (int bit = 0; bit < 64; ++bit)
            if (bits & choice.mask & (std::uint64_t(1) << bit))
                order.push_back(std::uint64_t(1) << bit);
    };
    take(AV_CH_FRONT_LEFT);
    take(AV_CH_FRONT_CENTER);
    take(AV_CH_FRONT_RIGHT);
    take(AV_CH_BACK_LEFT | AV_CH_SIDE_LEFT);
    take(AV_CH_BACK_CENTER);
    take(AV_CH_BACK_RIGHT | AV_CH_SIDE_RIGHT);
    take(kLfe);
    return order;
}

// The low bit of acmod is set for 1/0, 3/0, 3/1 and 3/2, and the bit worth 4 for the modes with
// surrounds.
bool HasCenter(int acmod) { return (acmod & 1) && acmod != 1; }
bool HasSurround(int acmod) { return (acmod & 4) != 0; }

int FullBandwidthChannels(int acmod)
{
    // LFE is not counted; 1+1 counts as two.
    constexpr std::array<int, 8> counts = {2, 1, 2, 3, 3, 4, 4, 5};
    return counts[acmod & 7];
}

std::string ArrangementName(int acmod, bool lfe)
{
    return std::string(kAcmodNames[acmod & 7]) + (lfe ? " with LFE" : "");
}

std::string DescribeMask(std::uint64_t mask)
{
    AVChannelLayout layout{};
    av_channel_layout_from_mask(&layout, mask);
    // Zeroed first, so a describe call that writes nothing leaves an empty string.
    char text[128] = {};
    av_channel_layout_describe(&layout, text, sizeof text);
    av_channel_layout_uninit(&layout);
    return text;
}
