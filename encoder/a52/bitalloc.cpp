#include "bitalloc.h"

#include "bitalloc_tables.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace a52 {
namespace {

using namespace tables;

int LogAdd(int a, int b) {
    const int c = a - b;
    const int address = std::min(std::abs(c) >> 1, 255);
    return (c >= 0 ? a : b) + kLogAdd[address];
}

// Low-frequency compensation: keeps the masking of the lowest bands from
// spilling onto a rising spectrum.
int LowComp(int a, int b0, int b1, int band) {
    if (band < 20) {
        if (b0 + 256 == b1) return band < 7 ? 384 : 320;
        if (b0 > b1) return std::max(0, a - 64);
        return a;
    }
    return std::max(0, a - 128);
}

}  // namespace

void ComputeMask(const BitAllocParams& p, std::span<const std::uint8_t> exps, int start, int end,
                 int fgaincod, bool isLfe, int fastleak, int slowleak, ChannelMask& out) {
    assert(start >= 0 && start < end && end <= 253 && std::ssize(exps) >= end);
    assert(!isLfe || (start == 0 && end == 7));
    (void)isLfe;  // the band layout (last band 6) already says so

    auto& psd = out.psd;
    for (int bin = start; bin < end; ++bin) psd[bin] = static_cast<std::int16_t>(3072 - (exps[bin] << 7));

    std::array<int, kBands> bandPsd;
    const int bandBegin = kBinToBand[start];
    const int bandEnd = kBinToBand[end - 1] + 1;
    for (int band = bandBegin, bin = start; band < bandEnd; ++band) {
        const int last = std::min<int>(kBandStart[band] + kBandSize[band], end);
        int sum = psd[bin++];
        for (; bin < last; ++bin) sum = LogAdd(sum, psd[bin]);
        bandPsd[band] = sum;
    }

    const int fgain = kFastGain[fgaincod];
    const int sgain = kSlowGain[p.sgaincod];
    const int fdecay = kFastDecay[p.fdcycod];
    const int sdecay = kSlowDecay[p.sdcycod];
    std::array<int, kBands> excite;
    int begin = bandBegin;
    if (bandBegin == 0) {
        // The LFE channel's last band (6) has no neighbour above it to compare with.
        const bool lfeTop = bandEnd == 7;
        int lowcomp = LowComp(0, bandPsd[0], bandPsd[1], 0);
        excite[0] = bandPsd[0] - fgain - lowcomp;
        lowcomp = LowComp(lowcomp, bandPsd[1], bandPsd[2], 1);
        excite[1] = bandPsd[1] - fgain - lowcomp;
        begin = 7;
        for (int band = 2; band < 7; ++band) {
            const bool hasNext = !(lfeTop && band == 6);
            if (hasNext) lowcomp = LowComp(lowcomp, bandPsd[band], bandPsd[band + 1], band);
            fastleak = bandPsd[band] - fgain;
            slowleak = bandPsd[band] - sgain;
            excite[band] = fastleak - lowcomp;
            if (hasNext && bandPsd[band] <= bandPsd[band + 1]) {
                begin = band + 1;
                break;
            }
        }
        for (int band = begin; band < std::min(bandEnd, 22); ++band) {
            if (!(lfeTop && band == 6)) lowcomp = LowComp(lowcomp, bandPsd[band], bandPsd[band + 1], band);
            fastleak = std::max(fastleak - fdecay, bandPsd[band] - fgain);
            slowleak = std::max(slowleak - sdecay, bandPsd[band] - sgain);
            excite[band] = std::max(fastleak - lowcomp, slowleak);
        }
        begin = 22;
    }
    for (int band = begin; band < bandEnd; ++band) {
        fastleak = std::max(fastleak - fdecay, bandPsd[band] - fgain);
        slowleak = std::max(slowleak - sdecay, bandPsd[band] - sgain);
        excite[band] = std::max(fastleak, slowleak);
    }

    const int dbknee = kDbPerBit[p.dbpbcod];
    const auto& hth = kHearingThreshold[p.fscod];
    for (int band = bandBegin; band < bandEnd; ++band) {
        int e = excite[band];
        if (bandPsd[band] < dbknee) e += (dbknee - bandPsd[band]) >> 2;
        out.mask[band] = static_cast<std::int16_t>(std::max<int>(e, hth[band]));
    }
}

void ComputeBap(const ChannelMask& m, int start, int end, int snroffset, int floorcod,
                std::span<std::uint8_t> bap) {
    assert(start >= 0 && start < end && end <= 253 && std::ssize(bap) >= end);
    const int floor = kFloor[floorcod];
    // psd is a multiple of 32, so (psd - mask) >> 5 splits into psd / 32 plus a per-band offset.
    int bin = start;
    for (int band = kBinToBand[start]; bin < end; ++band) {
        const int last = std::min<int>(kBandStart[band] + kBandSize[band], end);
        const int mask = (std::max(m.mask[band] - snroffset - floor, 0) & 0x1fe0) + floor;
        const int offset = (-mask) >> 5;
        for (; bin < last; ++bin) {
            const int address = std::clamp((m.psd[bin] >> 5) + offset, 0, 63);
            bap[bin] = kBap[address];
        }
    }
}

}  // namespace a52
