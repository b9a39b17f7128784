#include "frameencoder.h"

#include "bandwidth.h"
#include "quantize.h"
#include "vbr.h"

#include <algorithm>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif

namespace a52 {

namespace {

constexpr int kFastGainCode = 4;
// Where the rate does not couple by itself, coherent channels couple from no lower than
// about 6.8 kHz (at 48 kHz): lower down, a glockenspiel's panned partials lost 4 dB of
// noise-to-mask ratio at 256 kbit/s.
constexpr int kLowestWithoutNeed = 3;
// Rematrixing bands (without coupling): bins [13, 25), [25, 37), [37, 61), [61, 253).
constexpr std::array<int, kRematrixBands + 1> kRematrixEdges = {13, 25, 37, 61, 253};
// SNR offsets as one index: csnroffst * 16 + fsnroffst.
constexpr int kMaxSnrIndex = 63 * 16 + 15;

// Words per frame before padding, times 147: 44.1 kHz frames hold kbps * 320/147 words.
std::int64_t WordsTimes147(int rateIndex, std::int64_t frames)
{
    return frames * kBitRatesKbps[std::size_t(rateIndex)] * 320;
}

struct PairEnergies {
    float left = 0, right = 0, mid = 0, side = 0;
};

// Energies of l, r, (l + r) / 2 and (l - r) / 2 over bins [from, to).
PairEnergies SumPairEnergies(const float* left, const float* right, int from, int to)
{
    PairEnergies e;
    int k = from;
#ifdef __SSE2__
    __m128 l2 = _mm_setzero_ps(), r2 = l2, m2 = l2, s2 = l2;
    const __m128 half = _mm_set1_ps(0.5f);
    for (; k + 4 <= to; k += 4) {
        const __m128 l = _mm_loadu_ps(left + k), r = _mm_loadu_ps(right + k);
        const __m128 m = _mm_mul_ps(half, _mm_add_ps(l, r)), s = _mm_mul_ps(half, _mm_sub_ps(l, r));
        l2 = _mm_add_ps(l2, _mm_mul_ps(l, l));
        r2 = _mm_add_ps(r2, _mm_mul_ps(r, r));
        m2 = _mm_add_ps(m2, _mm_mul_ps(m, m));
        s2 = _mm_add_ps(s2, _mm_mul_ps(s, s));
    }
    const auto total = [](__m128 v) {
        alignas(16) std::array<float, 4> lanes;
        _mm_store_ps(lanes.data(), v);
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    };
    e = {total(l2), total(r2), total(m2), total(s2)};
#endif
    for (; k < to; ++k) {
        const float l = left[k], r = right[k];
        const float m = 0.5f * (l + r), s = 0.5f * (l - r);
        e.left += l * l;
        e.right += r * r;
        e.mid += m * m;
        e.side += s * s;
    }
    return e;
}

} // namespace

int FrameSizeCode(int fscod, int rateIndex, std::int64_t frameIndex)
{
    if (fscod != 1)
        return 2 * rateIndex;
    const std::int64_t before = WordsTimes147(rateIndex, frameIndex) / 147;
    const std::int64_t after = WordsTimes147(rateIndex, frameIndex + 1) / 147;
    const std::int64_t plain = WordsTimes147(rateIndex, 1) / 147;
    return 2 * rateIndex + int(after - before - plain);
}

std::int64_t StreamBytesBefore(int fscod, int rateIndex, std::int64_t frameIndex)
{
    if (fscod != 1)
        return frameIndex * FrameBytes(fscod, 2 * rateIndex);
    return 2 * (WordsTimes147(rateIndex, frameIndex) / 147);
}

FrameEncoder::FrameEncoder(const FrameSetup& setup)
    : setup_(setup), channels_(setup.bsi.Channels()), psy_(setup.bsi.fscod),
      audible_(setup.bsi.fscod, setup.bsi.FullChannels() < 5)
{
    params_.fscod = setup.bsi.fscod;
    frame_.bsi = setup.bsi;
    fullChannels_ = setup.bsi.FullChannels();
    // The treble's part of the curve's correction where it gains on the ear model's material:
    // stereo from 160 kbit/s, 5.1 from 384 (448 by 0.3 dB of noise-to-mask ratio). Below 72
    // kbit/s a channel the treble's extra bits cost the bands under it more than they gained
    // (stereo 128 and 5.1 320 lost 0.1 dB); where bits are plentiful, and in one channel or
    // two independent ones, where nothing couples the treble, tonal music lost up to 2.4 dB
    // (a pitch pipe in mono, a piano at stereo 448).
    constexpr int kTrebleKbpsPerChannel = 72;
    const int kbps = kBitRatesKbps[std::size_t(setup.rateIndex)];
    lowerTreble_ = setup.bsi.acmod >= 2 && kbps >= kTrebleKbpsPerChannel * fullChannels_ &&
                   kbps < kPlentifulKbpsPerChannel * fullChannels_;
    const int end = EndBinForBandwidth(setup.bandwidthCode);
    for (int c = 0; c < channels_; ++c) {
        Channel& ch = ch_[std::size_t(c)];
        ch.lfe = setup.bsi.lfeon && c == channels_ - 1;
        ch.end = ch.lfe ? kLfeBins : end;
    }
    if (setup.coupling)
        UseLayout(ChooseCouplingLayout(setup.bsi.acmod, kBitRatesKbps[std::size_t(setup.rateIndex)], setup.bsi.fscod,
                                       end));
    SetBandwidth(setup.bandwidthCode);
}

void FrameEncoder::UseLayout(const std::optional<CouplingLayout>& layout)
{
    layout_ = layout;
    if (layout_) {
        ch_[kCoupling].start = layout_->StartBin();
        ch_[kCoupling].end = layout_->EndBin();
    }
}

void FrameEncoder::FollowAudibleBand()
{
    // Never more than this many codes (3 bins each) below or above the frame's own
    // band: the rate's, or the full band an attack frame takes.
    constexpr int kMaxNarrowing = 24, kMaxWidening = 24, kHighestCode = 60;
    const int nominal = setup_.bandwidthCode;
    std::array<const BlockCoefs*, kMaxFullChannels> channels{};
    for (int c = 0; c < fullChannels_; ++c)
        channels[std::size_t(c)] = &ch_[std::size_t(c)].coefs;
    const auto heard = std::span(channels).first(std::size_t(fullChannels_));
    // Five channels never widen: a few partials in one of them took the band of all five
    // (recorded film mixes at 320 kbit/s coded to 19.5 kHz, where ffmpeg codes 15.9).
    const int highest = fullChannels_ == 5 ? nominal : std::min(kHighestCode, nominal + kMaxWidening);
    if (const int wide = audible_.Widen(heard, nominal, highest); wide > nominal) {
        if (layout_) {   // coupling reaches the new band's end
            CouplingLayout wider = *layout_;
            wider.endf = std::max(wider.endf, CouplingEndfReaching(EndBinForBandwidth(wide)));
            UseLayout(wider);
        }
        SetBandwidth(wide);
        return;
    }
    const int code = audible_.Code(heard, nominal, std::max(0, nominal - kMaxNarrowing));
    if (code == nominal)
        return;
    if (layout_) {
        // Coupling ends on a whole subband at or past the frame's band. Where the
        // band now ends below the coupling start, the layout is left empty there:
        // coherent channels may still couple from lower down.
        CouplingLayout narrow = *layout_;
        narrow.endf = std::min(layout_->endf, CouplingEndfReaching(EndBinForBandwidth(code)));
        narrow.begf = std::min(narrow.begf, narrow.endf + 3);
        UseLayout(narrow.endf >= 0 ? std::optional(narrow) : std::nullopt);
    }
    SetBandwidth(code);
}

// A surround (or the centre) coded on its own ends where its own heard treble ends, below
// the frame's band when the fronts hold treble it lacks (a film's surrounds: ambience,
// reverberation, drums further off). On 5.1 film mixes at 320-512 kbit/s ours - ffmpeg fell 0.1-0.4 dB by both
// ear models, on recorded and generated mixes alike; at 640 (128 kbit/s a channel and more,
// where the frame has bits to spare) the FFT model lost up to 0.8 dB on a mix with
// ambience in the surrounds, and the surrounds keep the frame's band there.
void FrameEncoder::FollowOwnBands()
{
    constexpr int kKbpsPerChannel = 128, kMaxNarrowing = 24;
    if (kBitRatesKbps[std::size_t(setup_.rateIndex)] >= kKbpsPerChannel * fullChannels_)
        return;
    const int code = setup_.bandwidthCode;
    const auto followOwn = [&](int c) {
        const BlockCoefs* own = &ch_[std::size_t(c)].coefs;
        ch_[std::size_t(c)].ownBandCode = audible_.Code(std::span(&own, 1), code, std::max(0, code - kMaxNarrowing));
    };
    if (CentreStaysApart())
        followOwn(1);
    for (int c = kFrontChannels[std::size_t(setup_.bsi.acmod & 7)]; c < fullChannels_; ++c)
        followOwn(c);
    SetBandwidth(code);
}

// From 192 kbit/s the centre of 3/2 is tested for coupling as the surrounds are (see
// ChannelsLeftOutOfCoupling), and coded apart ends where its own heard treble ends (a
// film's dialogue: on 3/2 film mixes at 384-448 kbit/s 0.1 dB more by both ear models; at
// 192-224 the whole mix gained 0.1-0.6 dB and the centre came level with ffmpeg's). Below,
// every bit goes to what the channels share, and the lowest rates stay as they were.
bool FrameEncoder::CentreStaysApart() const
{
    constexpr int kFromKbps = 192;
    return setup_.bsi.acmod == 7 && kBitRatesKbps[std::size_t(setup_.rateIndex)] >= kFromKbps;
}

int FrameEncoder::CoupledCoefs(std::array<const float*, kAudioBlocks * kMaxFullChannels>& all) const
{
    int count = 0;
    for (int c = 0; c < fullChannels_; ++c)
        count += InCoupling(c);
    for (int b = 0, i = 0; b < kAudioBlocks; ++b)
        for (int c = 0; c < fullChannels_; ++c)
            if (InCoupling(c))
                all[std::size_t(i++)] = ch_[std::size_t(c)].coefs[std::size_t(b)].data();
    return count;
}

void FrameEncoder::LeaveOutIncoherentSurrounds(bool onlyCoherent)
{
    std::array<const float*, kAudioBlocks * kMaxFullChannels> all{};
    const int count = CoupledCoefs(all);
    uncoupled_ = ChannelsLeftOutOfCoupling(*layout_, std::span(all).first(std::size_t(kAudioBlocks * count)), count,
                                           kFrontChannels[std::size_t(setup_.bsi.acmod & 7)],
                                           onlyCoherent ? kLowestWithoutNeed : 0, CentreStaysApart() && count == fullChannels_);
    SetBandwidth(setup_.bandwidthCode);
}

void FrameEncoder::StartCouplingWhereCoherent(bool onlyCoherent)
{
    std::array<const float*, kAudioBlocks * kMaxFullChannels> all{};
    const int count = CoupledCoefs(all);
    CouplingLayout layout = *layout_;
    layout.begf = CoherentCouplingStart(layout, std::span(all).first(std::size_t(kAudioBlocks * count)), count,
                                        onlyCoherent ? kLowestWithoutNeed : 0);
    if (layout.begf == layout_->begf && layout.Subbands() > 0)
        return;
    // Each subband joined passed on its own gains: it keeps its own coordinates (two joined
    // into one band would share theirs, a glockenspiel's partials panned apart among them).
    for (int s = layout.begf + 1; s <= std::min(layout_->begf, kCplSubbands - 1); ++s)
        layout.merge[std::size_t(s)] = false;
    UseLayout(layout.Subbands() > 0 ? std::optional(layout) : std::nullopt);
    SetBandwidth(setup_.bandwidthCode);
}

ChannelBlock& FrameEncoder::Slot(int block, int c)
{
    AudioBlock& a = frame_.blocks[std::size_t(block)];
    return c == kCoupling ? a.cpl : a.channels[std::size_t(c)];
}

void FrameEncoder::Analyse(std::span<const float* const> input)
{
    for (int b = 0; b < kAudioBlocks; ++b)
        frame_.blocks[std::size_t(b)].blksw = controls_.blksw[std::size_t(b)];
    for (int c = 0; c < channels_; ++c)
        for (int b = 0; b < kAudioBlocks; ++b) {
            const std::span<const float, kWindowSamples> window(input[std::size_t(c)] + b * kBlockSamples,
                                                                kWindowSamples);
            const bool shortPair = c < fullChannels_ && controls_.blksw[std::size_t(b)][std::size_t(c)];
            if (shortPair)
                transform_.ShortPair(window, ch_[std::size_t(c)].coefs[std::size_t(b)]);
            else
                transform_.Long(window, ch_[std::size_t(c)].coefs[std::size_t(b)]);
        }
}

// Above the coupling start the full-bandwidth channels share one channel,
// their sum, and keep their band energies as coordinates, resent only when
// the balance between the channels moves.
void FrameEncoder::Couple()
{
    if (!layout_)
        return;
    const CouplingLayout& layout = *layout_;
    Channel& cpl = ch_[kCoupling];
    std::array<CplBandValues, kAudioBlocks> cplEnergy;
    std::array<std::array<CplBandValues, kAudioBlocks>, kMaxFullChannels> energy;
    std::array<const float*, kAudioBlocks * kMaxFullChannels> all;
    const int count = CoupledCoefs(all);
    // Each coupled channel's band energies per block (energy[i]: the i-th coupled channel):
    // summed for the mix, then for the coordinates.
    std::array<CplBandValues, kMaxFullChannels> frameEnergy{};
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < kAudioBlocks; ++b) {
            CplBandValues& e = energy[std::size_t(i)][std::size_t(b)];
            CouplingBandEnergies(layout, std::span(all[std::size_t(b * count + i)], kBlockSamples), e);
            for (int band = 0; band < kCplSubbands; ++band)
                frameEnergy[std::size_t(i)][std::size_t(band)] += e[std::size_t(band)];
        }
    CouplingMix mix;
    ChooseCouplingMix(layout, std::span(frameEnergy).first(std::size_t(count)),
                      std::span(all).first(std::size_t(kAudioBlocks * count)), count, mix);
    for (int b = 0; b < kAudioBlocks; ++b) {
        FormCouplingChannel(layout, std::span(all).subspan(std::size_t(b * count), std::size_t(count)),
                            cpl.coefs[std::size_t(b)], &mix);
        CouplingBandEnergies(layout, cpl.coefs[std::size_t(b)], cplEnergy[std::size_t(b)]);
    }
    const int bands = layout.Bands();
    for (int c = 0, i = 0; c < fullChannels_; ++c) {
        if (!InCoupling(c))
            continue;
        const auto& own = energy[std::size_t(i++)];
        const auto update = ChooseCoordUpdates(layout, own, cplEnergy);
        for (int b = 0; b < kAudioBlocks;) {
            int e = b + 1;
            while (e < kAudioBlocks && !update[std::size_t(e)])
                ++e;
            // One set of coordinates for the run: its energies summed.
            CplBandValues channelSum{}, cplSum{};
            for (int r = b; r < e; ++r)
                for (int band = 0; band < bands; ++band) {
                    channelSum[std::size_t(band)] += own[std::size_t(r)][std::size_t(band)];
                    cplSum[std::size_t(band)] += cplEnergy[std::size_t(r)][std::size_t(band)];
                }
            CouplingCoords coords;
            QuantizeCouplingCoords(layout, channelSum, cplSum, coords);
            for (int r = b; r < e; ++r) {
                AudioBlock& block = frame_.blocks[std::size_t(r)];
                block.cplcoe[std::size_t(c)] = r == b;
                CouplingCoordCodes& codes = block.cplco[std::size_t(c)];
                codes.mstrcplco = coords.mstr;
                std::copy(coords.exp.begin(), coords.exp.end(), codes.cplcoexp.begin());
                std::copy(coords.mant.begin(), coords.mant.end(), codes.cplcomant.begin());
            }
            b = e;
        }
    }
}

// Per band, code L+R and L-R instead of L and R when the quieter of the pair
// is quieter than the quieter of L and R: its mantissas then cost less.
void FrameEncoder::Rematrix()
{
    remat_ = {};
    if (setup_.bsi.acmod != 2 || !setup_.rematrixing)
        return;
    const int end = ch_[0].end;
    for (int b = 0; b < kAudioBlocks; ++b) {
        auto& left = ch_[0].coefs[std::size_t(b)];
        auto& right = ch_[1].coefs[std::size_t(b)];
        for (int band = 0; band < kRematrixBands; ++band) {
            const int from = kRematrixEdges[std::size_t(band)];
            const int to = std::min(kRematrixEdges[std::size_t(band) + 1], end);
            const PairEnergies e = SumPairEnergies(left.data(), right.data(), from, to);
            if (std::min(e.mid, e.side) >= std::min(e.left, e.right))
                continue;
            remat_[std::size_t(b)][std::size_t(band)] = true;
            for (int k = from; k < to; ++k) {
                const float l = left[std::size_t(k)], r = right[std::size_t(k)];
                left[std::size_t(k)] = 0.5f * (l + r);
                right[std::size_t(k)] = 0.5f * (l - r);
            }
        }
    }
}

void FrameEncoder::CodeExponents(bool cheapest)
{
    for (int c = 0; c < CodedChannels(); ++c) {
        if (!Coded(c))
            continue;
        Channel& ch = ch_[std::size_t(c)];
        const std::size_t from = std::size_t(ch.start), n = std::size_t(ch.end - ch.start);
        std::array<std::span<std::uint8_t>, kAudioBlocks> exps;
        std::array<std::span<const std::uint8_t>, kAudioBlocks> raw;
        for (int b = 0; b < kAudioBlocks; ++b) {
            exps[std::size_t(b)] = std::span(ch.exps[std::size_t(b)]).subspan(from, n);
            raw[std::size_t(b)] = exps[std::size_t(b)];
            ExtractExponents(std::span<const float>(ch.coefs[std::size_t(b)]).subspan(from, n), exps[std::size_t(b)]);
        }
        if (!cheapest) {
            const ExpChannel kind = c == kCoupling  ? ExpChannel::Coupling
                                    : ch.lfe        ? ExpChannel::Lfe
                                    : InCoupling(c) ? ExpChannel::Coupled
                                                    : ExpChannel::Full;
            // The choice codes the exponents as it goes: they are what it compared.
            ChooseExpStrategies(raw, kind, BlocksStartingSets(c), controls_.fastSearch, ch.strategy, &exps);
            continue;
        }
        // The fewest exponent bits the syntax allows: one coarse set per frame.
        ch.strategy.fill(ExpStrategy::Reuse);
        ch.strategy[0] = ch.lfe ? ExpStrategy::D15 : ExpStrategy::D45;
        if (c == kCoupling)
            EncodeCplChannelExponents(exps, ch.strategy);
        else
            EncodeChannelExponents(exps, ch.strategy, ch.lfe);
    }
}

void FrameEncoder::FillSideInfo(std::int64_t frameIndex)
{
    frame_.bsi.frmsizecod = FrameSizeCode(setup_.bsi.fscod, setup_.rateIndex, frameIndex);
    for (int b = 0; b < kAudioBlocks; ++b) {
        AudioBlock& block = frame_.blocks[std::size_t(b)];
        const bool first = b == 0;
        block.cplstre = first;
        block.baie = first;
        block.bitAlloc = {params_.sdcycod, params_.fdcycod, params_.sgaincod, params_.dbpbcod, params_.floorcod};
        block.snroffste = first;
        block.deltbaie = false;
        block.cpl.deltbae = DeltaMode::Keep;
        block.rematflg = remat_[std::size_t(b)];
        block.rematstr = first || remat_[std::size_t(b)] != remat_[std::size_t(b) - 1];
        block.cplinu = layout_.has_value();
        if (layout_) {
            for (int c = 0; c < fullChannels_; ++c)
                block.chincpl[std::size_t(c)] = InCoupling(c);
            block.cplbegf = layout_->begf;
            block.cplendf = layout_->endf;
            std::copy(layout_->merge.begin(), layout_->merge.end(), block.cplbndstrc.begin());
            block.cplleake = first;
        }
        for (int c = 0; c < CodedChannels(); ++c) {
            if (!Coded(c))
                continue;
            const Channel& ch = ch_[std::size_t(c)];
            ChannelBlock& cb = Slot(b, c);
            cb.expstr = std::uint8_t(ch.strategy[std::size_t(b)]);
            cb.chbwcod = std::uint8_t(std::min(setup_.bandwidthCode, ch.ownBandCode));
            cb.fgaincod = kFastGainCode;
            cb.deltbae = DeltaMode::Keep;
            cb.delta = {};
            std::copy(ch.exps[std::size_t(b)].begin() + ch.start, ch.exps[std::size_t(b)].begin() + ch.end,
                      cb.exps.begin() + ch.start);
        }
    }
}

// Mantissa bits of the frame at SNR index `snr`, counted without storing any bap.
int FrameEncoder::MantissaBitsAt(int snr)
{
    for (int c = 0; c < CodedChannels(); ++c)
        if (Coded(c))
            CountMantissasAt(snr, c);
    countedSnr_ = snr;
    return CountedMantissaBits();
}

// Channel `c`'s mantissas at SNR index `snr`, counted for each block: a block that reuses
// its leader's exponents at the leader's SNR offset shares its counts, at another offset
// the decoder allocates it again from the same mask.
void FrameEncoder::CountMantissasAt(int snr, int c)
{
    Channel& ch = ch_[std::size_t(c)];
    int leader = 0, leaderSnr = 0;
    for (int b = 0; b < kAudioBlocks; ++b) {
        auto& own = ch.bapCounts[std::size_t(b)];
        const int channelSnr = ChannelSnrIndex(BlockSnrIndex(snr, b), c);
        if (ch.strategy[std::size_t(b)] != ExpStrategy::Reuse) {
            leader = b;
            leaderSnr = channelSnr;
        } else if (channelSnr == leaderSnr) {
            own = ch.bapCounts[std::size_t(leader)];
            continue;
        }
        own = {};
        // Both SNR codes zero tell the decoder to send no mantissas at all.
        if (channelSnr != 0)
            CountMantissas(ch.masks[std::size_t(leader)], ch.start, ch.end, SnrOffset(channelSnr / 16, channelSnr % 16),
                           params_.floorcod, own);
    }
}

// The frame's mantissa bits from the counts each channel holds: grouped mantissas share
// their words across the block's channels, so blocks are summed whole.
int FrameEncoder::CountedMantissaBits()
{
    int bits = 0;
    std::int64_t sixths = 0;
    for (int b = 0; b < kAudioBlocks; ++b) {
        MantissaCounts counts;
        for (int c = 0; c < CodedChannels(); ++c)
            if (Coded(c))
                counts += ch_[std::size_t(c)].bapCounts[std::size_t(b)];
        bits += MantissaBits(counts);
        sixths += GroupFreeSixths(counts);
    }
    bapSixths_ = sixths;
    return bits;
}

// One frame-wide step of the SNR index raises every channel at once, and the bits short of
// the next step are left unused (about 1 % of a 5.1 frame). They raise single channels a
// fine step each while they fit: the coupling channel first, whose noise reaches every
// coupled channel, then the others from the last (first to last, cheapest first and
// dearest first all did worse on the ear model's material; a second round gained 0.01 dB).
void FrameEncoder::SpendLeftover(int snr, int budget)
{
    if (snr < 16 || snr >= kMaxSnrIndex)
        return;
    if ((countedSnr_ == snr ? CountedMantissaBits() : MantissaBitsAt(snr)) >= budget)
        return;
    for (int c = CodedChannels() - 1; c >= 0; --c) {
        if (!Coded(c))
            continue;
        Channel& ch = ch_[std::size_t(c)];
        bool rises = false;
        for (int b = 0; b < kAudioBlocks && !rises; ++b) {
            const int blockSnr = BlockSnrIndex(snr, b);
            const int now = ChannelSnrIndex(blockSnr, c);
            ++ch.fineSpread;
            rises = ChannelSnrIndex(blockSnr, c) > now;
            --ch.fineSpread;
        }
        if (!rises)
            continue;
        const auto counts = ch.bapCounts;
        ++ch.fineSpread;
        CountMantissasAt(snr, c);
        if (CountedMantissaBits() > budget) {
            --ch.fineSpread;
            ch.bapCounts = counts;
        }
    }
    countedSnr_ = -1;
}

int FrameEncoder::LowestChannelSnr(int snr) const
{
    int lowest = kMaxSnrIndex;
    for (int c = 0; c < CodedChannels(); ++c)
        if (Coded(c))
            lowest = std::min(lowest, ChannelSnrIndex(snr, c));
    return lowest;
}

// The bap of every block and the SNR offsets that give them, at SNR index `snr`.
void FrameEncoder::Allocate(int snr)
{
    AudioBlock& first = frame_.blocks[0];
    first.csnroffst = BlockSnrIndex(snr, 0) / 16;
    for (int c = 0; c < CodedChannels(); ++c) {
        if (!Coded(c))
            continue;
        Channel& ch = ch_[std::size_t(c)];
        Slot(0, c).fsnroffst = std::uint8_t(ChannelSnrIndex(BlockSnrIndex(snr, 0), c) % 16);
        for (int b = 1; b < kAudioBlocks; ++b)
            if (frame_.blocks[std::size_t(b)].snroffste) {
                frame_.blocks[std::size_t(b)].csnroffst = BlockSnrIndex(snr, b) / 16;
                Slot(b, c).fsnroffst = std::uint8_t(ChannelSnrIndex(BlockSnrIndex(snr, b), c) % 16);
            }
        int leader = 0, leaderSnr = 0;
        for (int b = 0; b < kAudioBlocks; ++b) {
            auto& bap = Slot(b, c).bap;
            const int channelSnr = ChannelSnrIndex(BlockSnrIndex(snr, b), c);
            if (ch.strategy[std::size_t(b)] != ExpStrategy::Reuse) {
                leader = b;
                leaderSnr = channelSnr;
            } else if (channelSnr == leaderSnr) {
                bap = Slot(leader, c).bap;
                continue;
            }
            if (channelSnr == 0)
                std::fill(bap.begin() + ch.start, bap.begin() + ch.end, std::uint8_t(0));
            else
                ComputeBap(ch.masks[std::size_t(leader)], ch.start, ch.end, SnrOffset(channelSnr / 16, channelSnr % 16),
                           params_.floorcod, bap);
        }
    }
}

void FrameEncoder::Quantise()
{
    for (int b = 0; b < kAudioBlocks; ++b)
        for (int c = 0; c < CodedChannels(); ++c) {
            if (!Coded(c))
                continue;
            const Channel& ch = ch_[std::size_t(c)];
            ChannelBlock& cb = Slot(b, c);
            const std::size_t from = std::size_t(ch.start), n = std::size_t(ch.end - ch.start);
            QuantizeMantissas(std::span<const float>(ch.coefs[std::size_t(b)]).subspan(from, n),
                              std::span<const std::uint8_t>(cb.exps).subspan(from, n),
                              std::span<const std::uint8_t>(cb.bap).subspan(from, n),
                              std::span(cb.mantissas).subspan(from, n));
        }
}

std::span<const std::uint8_t> FrameEncoder::Encode(std::span<const float* const> input, std::int64_t frameIndex)
{
    ApplyGainWords();
    if (!nominalBandwidth_)
        nominalBandwidth_ = setup_.bandwidthCode;
    if (!nominalLayout_)
        nominalLayout_ = layout_;
    uncoupled_ = 0;
    for (Channel& ch : ch_)
        ch.ownBandCode = kNoOwnBand;
    UseLayout(controls_.noCoupling ? std::nullopt : *nominalLayout_);
    SetBandwidth(controls_.bandwidthCode.value_or(*nominalBandwidth_));
    Analyse(input);
    if (setup_.audibleBandwidth && !controls_.variableBandwidth) {
        FollowAudibleBand();
        FollowOwnBands();
    }
    // Rates that code every channel's treble alone still couple channels that are copies.
    const bool onlyCoherent = !layout_ && setup_.coupling && setup_.audibleBandwidth && !controls_.noCoupling;
    if (onlyCoherent)
        UseLayout(EmptyCouplingLayout(setup_.bsi.acmod, EndBinForBandwidth(setup_.bandwidthCode)));
    if (layout_) {
        LeaveOutIncoherentSurrounds(onlyCoherent);
        StartCouplingWhereCoherent(onlyCoherent);
    }
    Couple();
    Listen();
    if (controls_.variableBandwidth)
        ChooseVariableBandwidth(frameIndex);
    Rematrix();
    const int snr = Fit(frameIndex);
    if (snr < 0)
        return {};
    // What the frame says: the next frame's search starts from it, and runs on other threads
    // that wrote the same frame must go on alike.
    lastSnr_ = LowestChannelSnr(snr);
    Allocate(snr);
    Quantise();
    const int bytes = FrameBytes(frame_.bsi.fscod, frame_.bsi.frmsizecod);
    if (!PackFrame(frame_, std::span(out_).first(std::size_t(bytes))))
        return {};
    return std::span(out_).first(std::size_t(bytes));
}

int FrameEncoder::Fit(std::int64_t frameIndex)
{
    const int fscod = setup_.bsi.fscod;
    // With a quality target the frame may grow up to the largest size.
    const int largest = controls_.qualityTarget ? 2 * (int(kBitRatesKbps.size()) - 1)
                                                : FrameSizeCode(fscod, setup_.rateIndex, frameIndex);
    int side = 0;
    relieve_ = true;
    for (const bool cheapest : {false, true}) {
        CodeExponents(cheapest);
        // Reused exponents keep their leader's SNR offset: no per-block offsets then.
        boostAttacks_ = !cheapest;
        side = PrepareAllocation(frameIndex);
        if (side <= 8 * FrameBytes(fscod, largest))
            break;
    }
    if (side > 8 * FrameBytes(fscod, largest))
        return -1;

    if (controls_.qualityTarget) {
        const int need = MantissaBitsAt(std::clamp(*controls_.qualityTarget, 0, kMaxSnrIndex));
        frame_.bsi.frmsizecod = 2 * SmallestRateIndexFor(fscod, side, need);
    }
    const int bits = 8 * FrameBytes(fscod, frame_.bsi.frmsizecod);
    int snr = SearchSnr(bits - side);
    // The curve's correction moves bits from the lowest bands to the others. A frame that
    // reaches the highest index with it has bits to spare: the lowest bands keep their
    // precision if the frame still reaches that index without it.
    if (snr == kMaxSnrIndex && setup_.lowBandRelief && !setup_.deltaBitAllocation) {
        relieve_ = false;
        side = PrepareAllocation(frameIndex);
        snr = SearchSnr(bits - side);
        if (snr < kMaxSnrIndex) {
            relieve_ = true;
            side = PrepareAllocation(frameIndex);
            snr = SearchSnr(bits - side);
        }
    }
    SpendLeftover(snr, bits - side);
    return snr;
}

int FrameEncoder::PrepareAllocation(std::int64_t frameIndex)
{
    countedSnr_ = -1;
    FillSideInfo(frameIndex);
    MarkSnrChanges();
    ComputeMasks();
    ShapeMasks();
    return SideInfoBits(frame_);
}

void FrameEncoder::ComputeMasks()
{
    for (int c = 0; c < CodedChannels(); ++c) {
        if (!Coded(c))
            continue;
        Channel& ch = ch_[std::size_t(c)];
        // The coupling channel's masking starts from the leak the block sends (codes 0).
        const int leak = c == kCoupling ? CouplingLeakInit(0) : 0;
        for (int b = 0; b < kAudioBlocks; ++b)
            if (ch.strategy[std::size_t(b)] != ExpStrategy::Reuse)
                ComputeMask(params_, ch.exps[std::size_t(b)], ch.start, ch.end, kFastGainCode, ch.lfe, leak, leak,
                            ch.masks[std::size_t(b)]);
    }
}

} // namespace a52
