#include "maskfit.h"

#include "bitalloc_tables.h"

#include <algorithm>
#include <cmath>

namespace a52 {

namespace {

using tables::kBandSize;
using tables::kBandStart;
using tables::kBinToBand;

constexpr int kStep = 128;               // one delta step: 6 dB
constexpr int kMaxSteps = 2;             // the model is trusted this far
constexpr int kDeadZone = 96;            // strays smaller than this are left
constexpr int kMaxUsedSegments = 7;      // some decoders take no more
constexpr int kMaxOffset = 31;
constexpr int kMaxLength = 15;
constexpr int kLastBandPlusOne = 49;     // some decoders refuse segments reaching band 49

struct Run {
    int first, length, steps;
};

// The channel's typical distance of curve above thresholds over bands that get bits: a plain mean.
int TypicalExcess(const ChannelMask& mask, const BandLevels& heard, int bandEnd)
{
    long sum = 0, weight = 0;
    for (int b = 0; b < bandEnd; ++b)
        if (heard.energy[b] > mask.mask[b]) {
            sum += long(kBandSize[b]) * (mask.mask[b] - heard.threshold[b]);
            weight += kBandSize[b];
        }
    return weight ? int(sum / weight) : 0;
}

}  // namespace

DeltaSegments ChooseDeltaSegments(const ChannelMask& mask, const BandLevels& heard, int end)
{
    DeltaSegments out;
    const int bandEnd = std::min(int(kBinToBand[end - 1]) + 1, kLastBandPlusOne);
    const int typical = TypicalExcess(mask, heard, bandEnd);
    std::array<int, kAllocBands> want{};
    for (int b = 0; b < bandEnd; ++b) {
        const int stray = heard.threshold[b] + typical - mask.mask[b];
        if (std::abs(stray) < kDeadZone)
            continue;
        const int steps = std::clamp((stray + (stray > 0 ? kStep / 2 : -kStep / 2)) / kStep, -kMaxSteps, kMaxSteps);
        // Neither curve would give the band bits: moving it changes nothing.
        if (heard.energy[b] < mask.mask[b] && heard.energy[b] < mask.mask[b] + steps * kStep)
            continue;
        want[b] = steps;
    }
    std::array<Run, kAllocBands> runs{};
    int count = 0;
    for (int b = 0; b < bandEnd;) {
        if (!want[b]) {
            ++b;
            continue;
        }
        int e = b + 1;
        while (e < bandEnd && want[e] == want[b] && e - b < kMaxLength)
            ++e;
        runs[count++] = {b, e - b, want[b]};
        b = e;
    }
    // Keep the runs that move the most bins by the most, in band order; empty
    // segments bridge gaps too long for one offset.
    auto score = [](const Run& r) {
        int bins = 0;
        for (int b = r.first; b < r.first + r.length; ++b)
            bins += kBandSize[b];
        return bins * std::abs(r.steps);
    };
    while (count > 0) {
        int segments = 0, at = 0;
        for (int r = 0; r < count; ++r) {
            segments += 1 + (runs[r].first - at) / (kMaxOffset + 1);
            at = runs[r].first + runs[r].length;
        }
        if (segments <= kMaxUsedSegments)
            break;
        const auto weakest = std::min_element(runs.begin(), runs.begin() + count,
                                              [&](const Run& a, const Run& b) { return score(a) < score(b); });
        std::move(weakest + 1, runs.begin() + count, weakest);
        --count;
    }
    int at = 0;
    for (int r = 0; r < count; ++r) {
        while (runs[r].first - at > kMaxOffset) {
            out.offset[out.count] = kMaxOffset;
            out.length[out.count] = 0;
            out.code[out.count++] = 4;
            at += kMaxOffset;
        }
        out.offset[out.count] = std::uint8_t(runs[r].first - at);
        out.length[out.count] = std::uint8_t(runs[r].length);
        const int steps = runs[r].steps;
        out.code[out.count++] = std::uint8_t(steps > 0 ? steps + 3 : steps + 4);
        at = runs[r].first + runs[r].length;
    }
    return out;
}

BandRange CorrectedTreble(int fscod)
{
    // Set in hertz: bands hold bins, and at 32 kHz bands 41-45 lie at 5.3-9.8 kHz, where
    // lowering the curve took bits from the 11-15 kHz bands the ear model found short.
    constexpr int kFirstBinAt48k = kBandStart[41], kEndBinAt48k = kBandStart[46];   // 7.97-14.72 kHz
    const double toBins = 48000.0 / kSampleRates[std::size_t(fscod)];
    constexpr int kLastEndBin = 253;
    const auto bin = [&](int at48k) { return std::min(int(std::lround(at48k * toBins)), kLastEndBin); };
    return {kBinToBand[std::size_t(bin(kFirstBinAt48k))], kBinToBand[std::size_t(bin(kEndBinAt48k) - 1)]};
}

bool TrebleWorthLowering(int fscod, const BlockCoefs& coefs, int end)
{
    // Lowered where the treble holds under -25 dB of the channel's energy: on recordings with
    // louder treble (drum kits, rock, cymbals in 5.1 surrounds) the extra bits cost up to
    // 1.5 dB of noise-to-mask ratio at stereo 224-256 and 5.1 384-448 kbit/s; quieter treble
    // (brass, guitars, an ensemble over noise) still gains (a -30 dB limit lost 1 dB on
    // guitars). A channel coding under 8 bins of it (its band or coupling begins there)
    // keeps the curve: lowering those few bins cost 0.05-0.1 dB.
    constexpr double kLoudTreble = 0.00316;
    const BandRange treble = CorrectedTreble(fscod);
    const int from = kBandStart[std::size_t(treble.first)];
    const int to = std::min<int>(end, kBandStart[std::size_t(treble.last)] + kBandSize[std::size_t(treble.last)]);
    if (to - from < 8)
        return false;
    double high = 0, all = 0;
    for (const auto& block : coefs)
        for (int k = 0; k < end; ++k) {
            const double e = double(block[std::size_t(k)]) * block[std::size_t(k)];
            all += e;
            if (k >= from && k < to)
                high += e;
        }
    return high <= kLoudTreble * all;
}

int ReliefForChannel(int acmod, int channel, int kbps)
{
    // Measured on 3/2 film mixes, recorded and generated, by both ear models (see the header).
    constexpr int kCentreBands = 10;                       // below about 950 Hz
    constexpr int kCentreFromKbps = 192, kCentreToKbps = 448;
    constexpr int kFrontsUnrelievedKbps = 448;
    constexpr int kSurroundsUnrelievedFromKbps = 256;
    if (acmod != 7)
        return kSingleBinBands;
    if (channel >= kFrontChannels[7])
        return kbps >= kSurroundsUnrelievedFromKbps ? 0 : kSingleBinBands;
    if (channel == 1 && kbps >= kCentreFromKbps && kbps <= kCentreToKbps)
        return kCentreBands;
    return kbps == kFrontsUnrelievedKbps ? 0 : kSingleBinBands;
}

int RelievedBands(const BlockCoefs& coefs, int end)
{
    constexpr int kHalf = kSingleBinBands / 2;
    constexpr double kSparse = 0.1;   // 10 dB
    double upper = 0, above = 0;
    for (const auto& block : coefs)
        for (int k = kHalf; k < end; ++k) {
            const double e = double(block[std::size_t(k)]) * block[std::size_t(k)];
            (k < kSingleBinBands ? upper : above) += e;
        }
    return upper < kSparse * above ? kHalf : kSingleBinBands;
}

DeltaSegments CurveCorrection(int fscod, bool lowerTreble, int relievedBands)
{
    constexpr int kRaiseOneStep = 4, kLowerOneStep = 3;   // deltba codes
    DeltaSegments out;
    for (int band = 0; band < relievedBands; band += kMaxLength) {
        out.offset[out.count] = 0;       // each segment starts where the one before ended
        out.length[out.count] = std::uint8_t(std::min(kMaxLength, relievedBands - band));
        out.code[out.count++] = kRaiseOneStep;
    }
    if (lowerTreble) {
        const BandRange treble = CorrectedTreble(fscod);
        // A segment starts at most kMaxOffset bands past the last one's end: with few bands
        // relieved, a one-band step down just under that reach leads to the treble (a step
        // down costs a band a few bits; relieving all the bands below it cost the 5.1
        // surrounds what their relief was taken away to give).
        if (treble.first - relievedBands > kMaxOffset) {
            const int bridge = treble.first - kMaxOffset - 1;
            out.offset[out.count] = std::uint8_t(bridge - relievedBands);
            out.length[out.count] = 1;
            out.code[out.count++] = kLowerOneStep;
            relievedBands = bridge + 1;
        }
        out.offset[out.count] = std::uint8_t(treble.first - relievedBands);
        out.length[out.count] = std::uint8_t(treble.last - treble.first + 1);
        out.code[out.count++] = kLowerOneStep;
    }
    return out;
}

void MaskExcess::Add(const ChannelMask& mask, const BandLevels& heard, int start, int end)
{
    const int first = kBinToBand[start], last = kBinToBand[end - 1];
    for (int b = first; b <= last; ++b) {
        if (heard.energy[b] <= mask.mask[b])
            continue;
        const int bins = std::min<int>(kBandStart[b] + kBandSize[b], end) - std::max<int>(kBandStart[b], start);
        // Every bin with bits costs; only the bands the ear hears gain from them. 64 units double the power.
        weight_ += bins;
        if (heard.energy[b] > heard.threshold[b])
            sum_ += bins * std::exp2(double(mask.mask[b] - heard.threshold[b]) / 64.0);
    }
}

int MaskExcess::Units() const
{
    constexpr int kNothingHeard = -2048;
    return sum_ > 0 ? int(std::lround(64.0 * std::log2(sum_ / weight_))) : kNothingHeard;
}

void SpreadFineOffsets(std::span<const MaskExcess> excess, std::span<int> spread)
{
    // A fine step is 4 units; the model's distances are taken at half their size.
    constexpr int kUnitsPerStep = 8;
    constexpr int kLow = -8, kHigh = 7;
    int lowest = 1 << 20, highest = -(1 << 20);
    for (const MaskExcess& e : excess)
        if (!e.Empty()) {
            lowest = std::min(lowest, e.Units());
            highest = std::max(highest, e.Units());
        }
    const int middle = (lowest + highest) / 2;
    for (std::size_t c = 0; c < excess.size(); ++c)
        spread[c] = excess[c].Empty() ? 0 : std::clamp((excess[c].Units() - middle) / kUnitsPerStep, kLow, kHigh);
}

}  // namespace a52
