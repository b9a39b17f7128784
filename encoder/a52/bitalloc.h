#pragma once
// The parametric bit allocation (masking model, delta bit allocation off):
// exponents -> PSD and masking curve once per channel-block, then bit allocation
// pointers for each SNR offset the rate search tries.

#include "frame.h"
#include "quantize.h"

#include <array>
#include <cstdint>
#include <span>

namespace a52 {

struct BitAllocParams {
    int fscod;  // 0 = 48 kHz, 1 = 44.1 kHz, 2 = 32 kHz
    int sdcycod = 2, fdcycod = 1, sgaincod = 1, dbpbcod = 3, floorcod = 7;
};

// PSD per bin and masking curve per band for bins [start, end). binMask repeats each
// band's mask for its bins so the pointer pass runs over bins alone; the bins
// around [start, end) up to multiples of 16 hold values that allocate nothing.
// A block that reuses its exponents (with the same fast gain) has the same mask:
// compute it once.
struct ChannelMask {
    std::array<std::int16_t, 256> psd;
    std::array<std::int16_t, 50> mask;
    std::array<std::int16_t, 256> binMask;
};

// The SNR offset ComputeBap takes, from the bitstream's coarse and fine codes.
constexpr int SnrOffset(int csnroffst, int fsnroffst) {
    return (((csnroffst - 15) << 4) + fsnroffst) << 2;
}

// The coupling channel's leak initialisers from its 3-bit codes.
constexpr int CouplingLeakInit(int leakcod) { return (leakcod << 8) + 768; }

// exps is indexed by bin (size >= end). fastleak/slowleak: 0/0 for full-bandwidth and
// LFE channels, CouplingLeakInit(...) for the coupling channel (start > 0).
// An LFE channel has start 0, end 7.
void ComputeMask(const BitAllocParams& params, std::span<const std::uint8_t> exps, int start,
                 int end, int fgaincod, bool isLfe, int fastleak, int slowleak, ChannelMask& out);

// Delta bit allocation as a decoder applies it: each segment's bands of the
// masking curve move by its steps; the bins of [start, end) follow their band.
void ApplyDeltaSegments(const DeltaSegments& delta, int start, int end, ChannelMask& mask);

// bap is indexed by bin (size >= end); bins outside [start, end) are left alone.
// The second form also adds the bins' mantissas to counts: the rate search's step.
void ComputeBap(const ChannelMask& mask, int start, int end, int snroffset, int floorcod,
                std::span<std::uint8_t> bap);
void ComputeBap(const ChannelMask& mask, int start, int end, int snroffset, int floorcod,
                std::span<std::uint8_t> bap, MantissaCounts& counts);
// Only the counts, for offsets the search tries and drops.
void CountMantissas(const ChannelMask& mask, int start, int end, int snroffset, int floorcod,
                    MantissaCounts& counts);

}  // namespace a52
