// The frame encoder's side of the psychoacoustic model: thresholds of every
// channel, and the masking curves and fine offsets fitted to them.

#include "bitalloc_tables.h"
#include "frameencoder.h"

#include <algorithm>

namespace a52 {

namespace {
// Rematrixing bands as allocation bands: [13, 25), [25, 31), [31, 37), [37, 50).
constexpr std::array<int, kRematrixBands + 1> kRematrixBandEdges = {13, 25, 31, 37, 50};
// Noise coded in the sum or difference lands in both channels: 3 dB below the lower threshold.
constexpr int kRematrixMargin = 64;
} // namespace

void FrameEncoder::Listen()
{
    if (!setup_.shapeMasks)
        return;
    for (int c = 0; c < channels_; ++c)
        psy_.Analyse(ch_[std::size_t(c)].coefs, ch_[std::size_t(c)].heard);
    if (!layout_)
        return;
    // Noise in the coupling channel reaches each coupled channel in proportion to its
    // share of the energy: the channel with the least room below its signal sets the threshold.
    Channel& cpl = ch_[kCoupling];
    psy_.Analyse(cpl.coefs, cpl.heard);
    const int first = tables::kBinToBand[std::size_t(cpl.start)], last = tables::kBinToBand[std::size_t(cpl.end - 1)];
    for (int b = 0; b < kAudioBlocks; ++b) {
        BandLevels& levels = cpl.heard[std::size_t(b)];
        for (int band = first; band <= last; ++band) {
            int room = 0;
            for (int c = 0; c < fullChannels_; ++c) {
                if (!InCoupling(c))
                    continue;
                const BandLevels& own = ch_[std::size_t(c)].heard[std::size_t(b)];
                room = std::max(room, own.energy[std::size_t(band)] - own.threshold[std::size_t(band)]);
            }
            levels.threshold[std::size_t(band)] = std::int16_t(levels.energy[std::size_t(band)] - room);
        }
    }
}

// Sent in block 0 only: the decoder keeps the segments for the frame's later exponent
// sets, which are computed with them too.
void FrameEncoder::CorrectCurve()
{
    AudioBlock& first = frame_.blocks[0];
    first.deltbaie = true;
    first.cpl.deltbae = DeltaMode::None;
    const int kbps = kBitRatesKbps[std::size_t(setup_.rateIndex)];
    for (int c = 0; c < fullChannels_; ++c) {
        Channel& ch = ch_[std::size_t(c)];
        ChannelBlock& slot = Slot(0, c);
        const DeltaSegments relief =
            CurveCorrection(params_.fscod, lowerTreble_ && TrebleWorthLowering(params_.fscod, ch.coefs, ch.end),
                            std::min(RelievedBands(ch.coefs, ch.end), ReliefForChannel(setup_.bsi.acmod, c, kbps)));
        slot.deltbae = relief.count > 0 ? DeltaMode::New : DeltaMode::None;
        if (relief.count == 0)
            continue;
        slot.delta = relief;
        for (int b = 0; b < kAudioBlocks; ++b)
            if (ch.strategy[std::size_t(b)] != ExpStrategy::Reuse)
                ApplyDeltaSegments(relief, ch.start, ch.end, ch.masks[std::size_t(b)]);
    }
}

// The centre of 3/0, 3/1 and 3/2 carries a film's dialogue, which the ear follows most
// closely and which is usually quieter than the music around it: its noise sits up to 8 fine
// steps (1.5 dB; the shared coarse offset caps them) below the other channels'. On 5.1 film
// mixes the centre's noise-to-mask ratio fell 0.4-0.8 dB on both ear models at 256-448 kbit/s
// for 0.01-0.05 dB more in the others; 4 steps left the centre of a mix with guitars noisier
// than ffmpeg's, and the centre's curve left uncorrected cost the other channels more.
int FrameEncoder::CentreLift(int c) const
{
    constexpr int kLift = 8;
    const int acmod = setup_.bsi.acmod;
    return c == 1 && acmod >= 3 && (acmod & 1) ? kLift : 0;
}

void FrameEncoder::ShapeMasks()
{
    for (int c = 0; c < CodedChannels(); ++c)
        ch_[std::size_t(c)].fineSpread = CentreLift(c);
    if (setup_.lowBandRelief && relieve_ && !setup_.deltaBitAllocation)
        CorrectCurve();
    if (!setup_.shapeMasks)
        return;
    std::array<MaskExcess, kMaxChannels + 1> excess{};
    std::array<bool, kMaxFullChannels> active{};   // a delta the decoder still applies
    for (int b = 0; b < kAudioBlocks; ++b) {
        AudioBlock& block = frame_.blocks[std::size_t(b)];
        for (int c = 0; c < CodedChannels(); ++c) {
            if (!Coded(c))
                continue;
            Channel& ch = ch_[std::size_t(c)];
            if (ch.strategy[std::size_t(b)] == ExpStrategy::Reuse)
                continue;
            BandLevels heard = ch.heard[std::size_t(b)];
            if (c < 2 && setup_.bsi.acmod == 2) {
                for (int r = 0; r < kRematrixBands; ++r)
                    if (remat_[std::size_t(b)][std::size_t(r)])
                        for (int band = kRematrixBandEdges[std::size_t(r)]; band < kRematrixBandEdges[std::size_t(r) + 1]; ++band)
                            heard.threshold[std::size_t(band)] = std::int16_t(
                                std::min(ch_[0].heard[std::size_t(b)].threshold[std::size_t(band)],
                                         ch_[1].heard[std::size_t(b)].threshold[std::size_t(band)]) - kRematrixMargin);
            }
            ChannelMask& mask = ch.masks[std::size_t(b)];
            if (c < fullChannels_ && setup_.deltaBitAllocation) {
                ChannelBlock& slot = Slot(b, c);
                slot.delta = ChooseDeltaSegments(mask, heard, ch.end);
                if (slot.delta.count > 0) {
                    ApplyDeltaSegments(slot.delta, ch.start, ch.end, mask);
                    slot.deltbae = DeltaMode::New;
                    block.deltbaie = true;
                    active[std::size_t(c)] = true;
                } else if (active[std::size_t(c)]) {
                    slot.deltbae = DeltaMode::None;
                    block.deltbaie = true;
                    active[std::size_t(c)] = false;
                }
            }
            excess[std::size_t(c)].Add(mask, heard, ch.start, ch.end);
        }
        // Keeping reuses the last segments sent, even a frame before: only a channel
        // whose segments of this frame still hold may keep them.
        if (block.deltbaie) {
            block.cpl.deltbae = DeltaMode::None;
            for (int c = 0; c < fullChannels_; ++c)
                if (Slot(b, c).deltbae == DeltaMode::Keep && !active[std::size_t(c)])
                    Slot(b, c).deltbae = DeltaMode::None;
        }
    }
    std::array<int, kMaxChannels + 1> spread{};
    SpreadFineOffsets(std::span(excess).first(std::size_t(CodedChannels())),
                      std::span(spread).first(std::size_t(CodedChannels())));
    for (int c = 0; c < CodedChannels(); ++c)
        ch_[std::size_t(c)].fineSpread = Coded(c) ? std::min(spread[std::size_t(c)] + CentreLift(c), 15) : 0;
}

int FrameEncoder::ChannelSnrIndex(int blockSnr, int c) const
{
    // Without a coarse offset some decoders read fine offsets of zero as "no mantissas" frame-wide.
    if (blockSnr < 16)
        return blockSnr;
    const int fine = std::clamp((blockSnr & 15) + ch_[std::size_t(c)].fineSpread, 0, 15);
    return (blockSnr & ~15) + fine;
}

} // namespace a52
