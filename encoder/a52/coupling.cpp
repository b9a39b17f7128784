#include "coupling.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

namespace a52 {
namespace {

// Where coupling starts against the rate each channel gets: low rates couple from
// the low mids, rates that can code the highs alone do not couple at all.
struct StartPoint {
    float kbpsPerChannel, startHz;
};
// Stereo lands on the points (128 and 160 kbit/s: 64 and 80 per channel); 5.1 at 256
// kbit/s (66.6 with the weight below) couples from 9 kHz: from the lower mids its five
// channels lost 0.7 dB of noise-to-mask ratio to ffmpeg, which couples from 10 kHz. From
// about 41 kbit/s a channel the first subband (3.5-4.6 kHz) stays out: stereo castanets
// at 112 kbit/s coupled from 3.5 kHz were 0.6 dB worse than ffmpeg, 5.1 at 160 and 192
// kbit/s gain 0.3-0.5 dB; lower rates still need it.
constexpr std::array<StartPoint, 9> kCouplingStart = {{
    {32, 3400}, {48, 4500}, {64, 4500}, {66.5f, 9000}, {80, 11000}, {96, 12400}, {112, 15500}, {128, 17000}, {144, 1e9f}}};
// In 3/2, whose surrounds mostly carry content of their own and are coded apart at the
// rates films use, the fronts couple from lower down than a pair would at the same rate
// per channel: at 384 and 448 kbit/s from 11.3 and 12.5 kHz rather than 13.6 and 15.8
// (ours - ffmpeg on 5.1 film mixes fell 0.1-0.2 dB by the FFT ear model and 0.4-0.6 by the
// gammatone model, on recorded and generated mixes alike; from 11.3 kHz at 448 the FFT model
// lost again, and 320 kbit/s from 9.8 kHz lost 0.5 dB on a reverberant mix). At 256 from
// 7.5 kHz rather than 9, now that its band ends at 11.6 kHz: 0.05-0.3 dB by both models on
// recorded, generated and held-out mixes, and an upmix no longer reads worse than at 224,
// where coupling starts at 4.5 kHz.
constexpr std::array<StartPoint, 9> kCouplingStartWithSurrounds = {{
    {32, 3400}, {48, 4500}, {64, 4500}, {66.5f, 7500}, {80, 11000}, {100, 11600}, {118, 12600}, {128, 17000}, {144, 1e9f}}};
// More channels share the side information and the LFE; they couple as if each had a bit
// more. (A sixth more per channel beyond two started 5.1 coupling too high: at 192 kbit/s
// speech and music lost 0.5-0.7 dB to ffmpeg; a tenth gains that back with independent
// channels, pink noise per channel, no worse.)
constexpr float kExtraChannelWeight = 0.1f;

// Coordinates a block's energies may drift from before new ones are sent. Each
// resend costs 8 bits a band per channel; at the rates that couple, sending them
// only on large moves left more for the mantissas than it cost in level accuracy.
constexpr float kMeanDriftDb = 6.0f, kMaxDriftDb = 12.0f;
// Bands this far below the loudest band of the block do not count towards the drift.
constexpr float kIgnoreBelowDb = 60.0f;

constexpr float kMaxCoord = 31.0f / 32;  // mantissa 15, exponent 0

float StartHz(float kbps, const std::array<StartPoint, 9>& points) {
    if (kbps <= points.front().kbpsPerChannel) return points.front().startHz;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& lo = points[i - 1];
        const auto& hi = points[i];
        if (kbps < hi.kbpsPerChannel) {
            if (hi.startHz > 1e8f) return hi.startHz;  // past the last rate that couples
            const float t = (kbps - lo.kbpsPerChannel) / (hi.kbpsPerChannel - lo.kbpsPerChannel);
            return lo.startHz + t * (hi.startHz - lo.startHz);
        }
    }
    return points.back().startHz;
}

float Db(float energy) { return 10.0f * std::log10(std::max(energy, 1e-30f)); }

}  // namespace

int CouplingLayout::Bands() const {
    int bands = 1;
    for (int s = begf + 1; s < endf + 3; ++s) bands += !merge[s];
    return bands;
}

int CouplingLayout::BandStart(int band) const {
    int s = begf;
    for (int b = 0; b < band; ++b)
        do ++s;
        while (s < endf + 3 && merge[s]);
    return kCplFirstBin + kCplSubbandBins * s;
}

int CouplingLayout::BandEnd(int band) const { return band + 1 < Bands() ? BandStart(band + 1) : EndBin(); }

std::optional<CouplingLayout> ChooseCouplingLayout(int acmod, int bitrateKbps, int fscod, int endBin) {
    assert(acmod >= 0 && acmod < 8 && fscod >= 0 && fscod < 3);
    if (acmod < 2) return std::nullopt;  // one channel, or two programmes that must stay apart
    const int channels = kFullChannels[std::size_t(acmod)];
    // The table holds rates at 48 kHz; a frame always holds 1536 samples, so at a lower sample
    // rate the same bit rate gives each sample more bits, and coupling starts where it would
    // for those bits at 48 kHz (at 44.1 kHz, castanets at 128 kbit/s coupled from 4.2 kHz lost
    // 2 dB of noise-to-mask ratio to ffmpeg, which couples them from higher up).
    const float perChannel = static_cast<float>(bitrateKbps) / channels * (1 + kExtraChannelWeight * (channels - 2)) *
                             (48000.0f / static_cast<float>(kSampleRates[std::size_t(fscod)]));
    const float startHz = StartHz(perChannel, channels == 5 ? kCouplingStartWithSurrounds : kCouplingStart);
    const float binHz = kSampleRates[fscod] / 512.0f;
    if (startHz >= binHz * 256) return std::nullopt;

    CouplingLayout layout;
    layout.endf = std::min((std::min(endBin, 253) - kCplFirstBin) / kCplSubbandBins - 3, 15);
    layout.begf = std::clamp(static_cast<int>(std::lround((startHz / binHz - kCplFirstBin) / kCplSubbandBins)), 0, 15);
    if (layout.endf < 0 || layout.begf > layout.endf + 2) return std::nullopt;
    return layout;
}

std::optional<CouplingLayout> EmptyCouplingLayout(int acmod, int endBin) {
    if (acmod < 2) return std::nullopt;
    CouplingLayout layout;
    layout.endf = CouplingEndfReaching(endBin);
    if (layout.endf < 0) return std::nullopt;
    layout.begf = layout.endf + 3;
    return layout;
}

int CoherentCouplingStart(const CouplingLayout& layout, std::span<const float* const> channels, int count,
                          int lowest) {
    // -13 dB: the loss lies under the mask even of a noise-like band. A partial masks far
    // less around it (20 dB and more under it): where one bin of a channel's subband holds
    // five times the subband's mean, the loss may be -23 dB at most (a glockenspiel's panned
    // partials, coupled at -13 dB, came out 3-6 dB worse than ffmpeg at 192-256 kbit/s).
    constexpr double kMaxLoss = 0.05, kMaxTonalLoss = 0.005, kTonalPeakToMean = 5;
    // A subband's energy over the frame below which it counts as silent (about -90 dB).
    constexpr double kSilentEnergy = 1e-9;
    constexpr int kLastBegf = 15;
    assert(count > 0 && count <= kMaxFullChannels && std::ssize(channels) % count == 0);
    const int blocks = static_cast<int>(std::ssize(channels)) / count;
    int begf = layout.begf;
    for (int k = layout.begf - 1; k >= std::max(lowest, 0); --k) {
        const int from = kCplFirstBin + kCplSubbandBins * k;
        // Sums over the frame per bin of the subband (vector lanes), then over the subband.
        using Bins = std::array<float, kCplSubbandBins>;
        std::array<Bins, kMaxFullChannels> crossBins{}, binEnergy{};
        Bins sumSquaresBins{};
        for (int b = 0; b < blocks; ++b) {
            const float* const* block = channels.data() + b * count;
            Bins sum{};
            for (int c = 0; c < count; ++c)
                for (int i = 0; i < kCplSubbandBins; ++i) sum[std::size_t(i)] += block[c][from + i];
            for (int i = 0; i < kCplSubbandBins; ++i)
                sumSquaresBins[std::size_t(i)] += sum[std::size_t(i)] * sum[std::size_t(i)];
            for (int c = 0; c < count; ++c)
                for (int i = 0; i < kCplSubbandBins; ++i) {
                    const float x = block[c][from + i];
                    crossBins[std::size_t(c)][std::size_t(i)] += x * sum[std::size_t(i)];
                    binEnergy[std::size_t(c)][std::size_t(i)] += x * x;
                }
        }
        const auto total = [](const Bins& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
        std::array<double, kMaxFullChannels> cross{}, own{};
        for (int c = 0; c < count; ++c) {
            cross[std::size_t(c)] = total(crossBins[std::size_t(c)]);
            own[std::size_t(c)] = total(binEnergy[std::size_t(c)]);
        }
        const double sumSquares = total(sumSquaresBins);
        // Silence couples for free, however unlike its channels are, but gains nothing: it
        // joins only below something that does.
        if (std::all_of(own.begin(), own.begin() + count, [](double e) { return e < kSilentEnergy; }))
            continue;
        // What a channel loses is the part of it its best multiple of the sum misses.
        for (int c = 0; c < count; ++c) {
            if (own[c] <= 0)
                continue;
            const double peak = *std::max_element(binEnergy[std::size_t(c)].begin(), binEnergy[std::size_t(c)].end());
            const double maxLoss = peak * kCplSubbandBins >= kTonalPeakToMean * own[c] ? kMaxTonalLoss : kMaxLoss;
            if (sumSquares <= 0 || own[c] - cross[c] * cross[c] / sumSquares > maxLoss * own[c])
                return begf;
        }
        // cplbegf has four bits: the top subbands of a full band couple only with one below.
        if (k <= kLastBegf)
            begf = k;
    }
    return begf;
}

unsigned ChannelsLeftOutOfCoupling(const CouplingLayout& layout, std::span<const float* const> channels, int count,
                                   int fronts, int lowest, bool centre) {
    // A channel couples while at least this share of its energy is a multiple of the sum it
    // is tested against: an upmix's surrounds, each a copy of one of three independent fronts,
    // share a third of the fronts' sum; film ambience and applause less than a fifth.
    constexpr double kMinSharedEnergy = 0.25;
    constexpr int kCentre = 1;   // of three fronts L C R
    assert(count > 0 && count <= kMaxFullChannels && fronts > 0 && fronts <= count &&
           std::ssize(channels) % count == 0 && (!centre || fronts == 3));
    const int blocks = static_cast<int>(std::ssize(channels)) / count;
    assert(blocks <= kAudioBlocks);
    const int from = layout.StartBin(), to = std::max(from, layout.EndBin());
    // Whether channel s follows the sum of the fronts (but itself).
    const auto follows = [&](int s) {
        double own = 0, cross = 0, sumSquares = 0;
        for (int b = 0; b < blocks; ++b) {
            const float* const* block = channels.data() + b * count;
            for (int k = from; k < to; ++k) {
                float sum = 0;
                for (int c = 0; c < fronts; ++c)
                    if (c != s) sum += block[c][k];
                const float x = block[s][k];
                own += x * x;
                cross += x * sum;
                sumSquares += sum * sum;
            }
        }
        return !(own > 0 && sumSquares > 0 && cross * cross < kMinSharedEnergy * own * sumSquares);
    };
    unsigned out = 0;
    if (centre && !follows(kCentre)) out |= 1u << kCentre;
    for (int s = fronts; s < count; ++s)
        if (!follows(s)) out |= 1u << s;
    // The frame's channels that still couple, in order.
    const auto start = [&](unsigned leftOut) {
        std::array<const float*, kAudioBlocks * kMaxFullChannels> kept{};
        int n = 0;
        for (int c = 0; c < count; ++c)
            if (!(leftOut >> c & 1)) ++n;
        for (int b = 0, i = 0; b < blocks; ++b)
            for (int c = 0; c < count; ++c)
                if (!(leftOut >> c & 1)) kept[std::size_t(i++)] = channels[std::size_t(b * count + c)];
        return CoherentCouplingStart(layout, std::span(kept).first(std::size_t(blocks * n)), n, lowest);
    };
    const unsigned surrounds = ((1u << count) - 1) & ~((1u << fronts) - 1), kept = out & ~surrounds;
    if ((out & surrounds) != surrounds && start(surrounds | kept) < start(out)) out = surrounds | kept;
    return out;
}

void ChooseCouplingMix(const CouplingLayout& layout, std::span<const CplBandValues> channelEnergy,
                       std::span<const float* const> channels, int count, CouplingMix& mix) {
    assert(count > 0 && count <= kMaxFullChannels && std::ssize(channelEnergy) >= count &&
           channels.size() % std::size_t(count) == 0);
    const int start = layout.StartBin(), end = layout.EndBin(), bands = layout.Bands();
    for (int band = 0, from = start; band < bands; ++band) {
        const int to = layout.BandEnd(band);
        float loudest = 0;
        for (int c = 0; c < count; ++c) loudest = std::max(loudest, channelEnergy[std::size_t(c)][std::size_t(band)]);
        for (int c = 0; c < count; ++c) {
            const float e = channelEnergy[std::size_t(c)][std::size_t(band)];
            const float w = e > 0 ? std::sqrt(std::sqrt(loudest / e)) : 1.0f;
            std::fill(mix.weight[std::size_t(c)].begin() + from, mix.weight[std::size_t(c)].begin() + to, w);
        }
        from = to;
    }
    // Per bin over the frame: the energies of the plain and the weighted sums, and the
    // weighted sum's peak.
    std::array<float, kBlockSamples> plain{}, weighted{}, peak{};
    for (std::size_t first = 0; first < channels.size(); first += std::size_t(count)) {
        // Four bins at a time (the range holds whole subbands of 12), for the compiler's lanes.
        std::array<float, kBlockSamples> sum{}, weightedSum{};
        for (int c = 0; c < count; ++c) {
            const float* x = channels[first + std::size_t(c)];
            const float* w = mix.weight[std::size_t(c)].data();
            for (int bin = start; bin < end; bin += 4)
                for (int k = bin; k < bin + 4; ++k) {
                    sum[std::size_t(k)] += x[k];
                    weightedSum[std::size_t(k)] += w[k] * x[k];
                }
        }
        for (int bin = start; bin < end; bin += 4)
            for (int k = bin; k < bin + 4; ++k) {
                plain[std::size_t(k)] += sum[std::size_t(k)] * sum[std::size_t(k)];
                weighted[std::size_t(k)] += weightedSum[std::size_t(k)] * weightedSum[std::size_t(k)];
                peak[std::size_t(k)] = std::max(peak[std::size_t(k)], std::abs(weightedSum[std::size_t(k)]));
            }
    }
    float top = 0;
    for (int band = 0, from = start; band < bands; ++band) {
        const int to = layout.BandEnd(band);
        const float p = std::accumulate(plain.begin() + from, plain.begin() + to, 0.0f);
        const float w = std::accumulate(weighted.begin() + from, weighted.begin() + to, 0.0f);
        const float level = w > 0 ? std::sqrt(p / w) : 1.0f;
        for (int c = 0; c < count; ++c)
            for (int bin = from; bin < to; ++bin) mix.weight[std::size_t(c)][std::size_t(bin)] *= level;
        top = std::max(top, level * *std::max_element(peak.begin() + from, peak.begin() + to));
        from = to;
    }
    // Below 1 with room for the coupled channels' own rounding.
    constexpr float kCeiling = 0.99f;
    mix.scale = top > kCeiling ? kCeiling / top : 1.0f;
}

void FormCouplingChannel(const CouplingLayout& layout, std::span<const float* const> channels, std::span<float> cpl,
                         const CouplingMix* mix) {
    assert(!channels.empty() && channels.size() <= std::size_t(kMaxFullChannels) && std::ssize(cpl) >= layout.EndBin());
    const int start = layout.StartBin(), end = layout.EndBin();
    for (int bin = start; bin < end; ++bin) cpl[bin] = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const float* x = channels[c];
        if (!mix) {
            for (int bin = start; bin < end; ++bin) cpl[bin] += x[bin];
            continue;
        }
        const float* w = mix->weight[c].data();
        for (int bin = start; bin < end; bin += 4)   // whole subbands of 12 bins
            for (int k = bin; k < bin + 4; ++k) cpl[k] += w[k] * x[k];
    }
    if (mix && mix->scale != 1.0f)
        for (int bin = start; bin < end; ++bin) cpl[bin] *= mix->scale;
}

void CouplingBandEnergies(const CouplingLayout& layout, std::span<const float> coefs, CplBandValues& energy) {
    energy.fill(0);
    for (int band = 0, bands = layout.Bands(); band < bands; ++band) {
        float sum = 0;
        for (int bin = layout.BandStart(band), end = layout.BandEnd(band); bin < end; ++bin) sum += coefs[bin] * coefs[bin];
        energy[band] = sum;
    }
}

float CouplingGain(int exp, int mant, int mstr) {
    const float value = exp == 15 ? mant / 16.0f : (mant + 16) / 32.0f;
    return 8.0f * std::ldexp(value, -(exp + 3 * mstr));
}

void QuantizeCouplingCoords(const CouplingLayout& layout, const CplBandValues& channelEnergy,
                            const CplBandValues& cplEnergy, CouplingCoords& out) {
    const int bands = layout.Bands();
    // Shifts that bring each coordinate into [0.5, 1); the master shift serves them all.
    std::array<float, kCplSubbands> coord{};
    std::array<int, kCplSubbands> shifts{};
    int fewest = 99;
    for (int b = 0; b < bands; ++b) {
        float c = 0;
        if (channelEnergy[b] > 0) c = cplEnergy[b] > 0 ? std::sqrt(channelEnergy[b] / cplEnergy[b]) / 8 : kMaxCoord;
        coord[b] = std::min(c, kMaxCoord);
        int e = 0;
        if (coord[b] > 0) std::frexp(coord[b], &e);
        shifts[b] = coord[b] > 0 ? -e : 99;
        fewest = std::min(fewest, shifts[b]);
    }
    out = CouplingCoords{};
    out.mstr = std::min(fewest / 3, 3);
    for (int b = 0; b < bands; ++b) {
        int exp = shifts[b] - 3 * out.mstr;
        int mant = 0;
        if (exp >= 15) {  // below the normal range: a plain fraction of 2^-(15 + 3 mstr)
            exp = 15;
            mant = static_cast<int>(std::lround(std::ldexp(coord[b], 15 + 3 * out.mstr) * 16));
            if (mant > 15) exp = 14, mant = 0;  // rounded up into the normal range
        } else {
            mant = static_cast<int>(std::lround(std::ldexp(coord[b], shifts[b]) * 32 - 16));
            if (mant > 15 && exp > 0) --exp, mant = 0;  // rounded up to the next power of two
            mant = std::clamp(mant, 0, 15);
        }
        out.exp[b] = static_cast<std::uint8_t>(exp);
        out.mant[b] = static_cast<std::uint8_t>(mant);
        out.gain[b] = CouplingGain(exp, mant, out.mstr);
    }
}

std::array<bool, 6> ChooseCoordUpdates(const CouplingLayout& layout, const std::array<CplBandValues, 6>& channelEnergy,
                                       const std::array<CplBandValues, 6>& cplEnergy) {
    const int bands = layout.Bands();
    const auto gainsDb = [&](int blk, CplBandValues& g, float& loudest) {
        loudest = -300;
        for (int b = 0; b < bands; ++b) {
            g[b] = Db(channelEnergy[blk][b]) - Db(cplEnergy[blk][b]);
            loudest = std::max(loudest, Db(channelEnergy[blk][b]));
        }
    };
    std::array<bool, 6> update{};
    update[0] = true;
    CplBandValues sent{}, now{};
    float loudest = 0;
    gainsDb(0, sent, loudest);
    for (int blk = 1; blk < 6; ++blk) {
        gainsDb(blk, now, loudest);
        float sum = 0, most = 0;
        int counted = 0;
        for (int b = 0; b < bands; ++b) {
            if (Db(channelEnergy[blk][b]) < loudest - kIgnoreBelowDb) continue;
            const float d = std::abs(now[b] - sent[b]);
            sum += d, most = std::max(most, d), ++counted;
        }
        if (counted > 0 && (sum / counted > kMeanDriftDb || most > kMaxDriftDb)) {
            update[blk] = true;
            sent = now;
        }
    }
    return update;
}

void Decouple(const CouplingLayout& layout, std::span<const float> cpl, const CouplingCoords& coords, std::span<float> out) {
    for (int band = 0, bands = layout.Bands(); band < bands; ++band)
        for (int bin = layout.BandStart(band), end = layout.BandEnd(band); bin < end; ++bin)
            out[bin] = cpl[bin] * coords.gain[band];
}

}  // namespace a52
