#include "bitalloc.h"

#include "bitalloc_tables.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__) && !defined(A52_SCALAR_ONLY)
#include <emmintrin.h>
#endif

namespace a52 {
namespace {

using namespace tables;

constexpr std::int16_t kNeutralPsd = -16384;  // below any mask: allocates nothing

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
    int bin = start;
#if defined(__SSE2__) && !defined(A52_SCALAR_ONLY)
    const __m128i full = _mm_set1_epi16(3072), zero = _mm_setzero_si128();
    for (; bin + 16 <= end; bin += 16) {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&exps[bin]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&psd[bin]), _mm_sub_epi16(full, _mm_slli_epi16(_mm_unpacklo_epi8(e, zero), 7)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&psd[bin + 8]), _mm_sub_epi16(full, _mm_slli_epi16(_mm_unpackhi_epi8(e, zero), 7)));
    }
#endif
    for (; bin < end; ++bin) psd[bin] = static_cast<std::int16_t>(3072 - (exps[bin] << 7));

    std::array<int, kBands> bandPsd;
    const int bandBegin = kBinToBand[start];
    const int bandEnd = kBinToBand[end - 1] + 1;
    // Each band's bins are log-added in order, as the decoder does: a chain of dependent
    // steps. Two neighbouring bands of one size, both whole in range, run side by side.
    for (int band = bandBegin; band < bandEnd;) {
        const int from = kBandStart[band], size = kBandSize[band];
        if (band + 1 < bandEnd && size > 1 && kBandSize[band + 1] == size && from >= start &&
            from + 2 * size <= end) {
            int a = psd[from], b = psd[from + size];
            for (int i = 1; i < size; ++i) {
                a = LogAdd(a, psd[from + i]);
                b = LogAdd(b, psd[from + size + i]);
            }
            bandPsd[band] = a;
            bandPsd[band + 1] = b;
            band += 2;
            continue;
        }
        const int first = std::max(from, start), last = std::min(from + size, end);
        int sum = psd[first];
        for (int k = first + 1; k < last; ++k) sum = LogAdd(sum, psd[k]);
        bandPsd[band] = sum;
        ++band;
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
    for (int band = bandBegin; band < bandEnd; ++band) {
        const int first = std::max<int>(kBandStart[band], start);
        const int last = std::min<int>(kBandStart[band] + kBandSize[band], end);
        std::fill(out.binMask.begin() + first, out.binMask.begin() + last, out.mask[band]);
    }
    // The pointer pass works on whole runs of 16 bins: the bins around the range allocate nothing.
    for (bin = start & ~15; bin < start; ++bin) out.psd[bin] = kNeutralPsd, out.binMask[bin] = 0;
    for (bin = end; bin < ((end + 15) & ~15); ++bin) out.psd[bin] = kNeutralPsd, out.binMask[bin] = 0;
}

void ApplyDeltaSegments(const DeltaSegments& delta, int start, int end, ChannelMask& out) {
    int band = 0;
    for (int s = 0; s < delta.count; ++s) {
        band += delta.offset[s];
        const int steps = DeltaSteps(delta.code[s]);
        for (int i = 0; i < delta.length[s] && band < kBands; ++i, ++band) {
            out.mask[band] = static_cast<std::int16_t>(out.mask[band] + steps * 128);
            const int first = std::max<int>(kBandStart[band], start);
            const int last = std::min<int>(kBandStart[band] + kBandSize[band], end);
            if (first < last) std::fill(out.binMask.begin() + first, out.binMask.begin() + last, out.mask[band]);
        }
    }
}

namespace {

#if !defined(__SSE2__) || defined(A52_SCALAR_ONLY)
// Bits of a mantissa sent alone, and which grouped kind it is, packed so that one
// addition per bin counts all four (16 bits each; a block's totals stay below 2^16).
constexpr std::array<std::uint64_t, 16> kPackedCost = [] {
    std::array<std::uint64_t, 16> c{};
    for (int b = 0; b < 16; ++b)
        c[b] = kMantissaWidth[b] | std::uint64_t(b == 1) << 16 | std::uint64_t(b == 2) << 32 | std::uint64_t(b == 4) << 48;
    return c;
}();

void AddPacked(std::uint64_t packed, MantissaCounts& counts) {
    counts.ungroupedBits += int(packed & 0xffff);
    counts.bap1 += int(packed >> 16 & 0xffff);
    counts.bap2 += int(packed >> 32 & 0xffff);
    counts.bap4 += int(packed >> 48);
}
#endif

#if defined(__SSE2__) && !defined(A52_SCALAR_ONLY)
// The address where the pointer table steps up: bap is how many of these the address reaches.
constexpr std::array<std::int8_t, 15> kBapSteps = {1, 6, 8, 11, 13, 15, 19, 23, 27, 31, 35, 39, 43, 47, 55};
constexpr bool StepsMatchTable() {
    for (int a = 0; a < 64; ++a) {
        int b = 0;
        for (auto s : kBapSteps) b += a >= s;
        if (b != kBap[a]) return false;
    }
    return true;
}
static_assert(StepsMatchTable());

// Each step the address passes adds one (a true compare is -1).
template <std::size_t... K>
[[gnu::always_inline]] inline __m128i BapFromAddress(__m128i a, std::index_sequence<K...>) {
    __m128i b = _mm_setzero_si128();
    ((b = _mm_sub_epi8(b, _mm_cmpgt_epi8(a, _mm_set1_epi8(static_cast<char>(kBapSteps[K] - 1))))), ...);
    return b;
}

int SumBytes(__m128i v) {
    const __m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
    return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}
#endif

// Pointers for bins [start, end), stored and/or counted, sixteen bins at a time.
template <bool kStore, bool kCount>
void BapPass(const ChannelMask& m, int start, int end, int snroffset, int floorcod, std::uint8_t* bap,
             MantissaCounts* counts) {
    assert(start >= 0 && start < end && end <= 253);
    const int floor = kFloor[floorcod];
#if defined(__SSE2__) && !defined(A52_SCALAR_ONLY)
    alignas(16) std::array<std::uint8_t, 256> out;
    const __m128i sub = _mm_set1_epi16(static_cast<std::int16_t>(snroffset + floor));
    const __m128i floorv = _mm_set1_epi16(static_cast<std::int16_t>(floor));
    const __m128i keep = _mm_set1_epi16(0x1fe0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(63);
    const __m128i one = _mm_set1_epi8(1);
    __m128i n1 = zero, n2 = zero, n3 = zero, n4 = zero, n14 = zero, n15 = zero, above1 = zero;
    const auto address = [&](int bin) {
        __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m.binMask[bin]));
        mask = _mm_add_epi16(_mm_and_si128(_mm_max_epi16(_mm_sub_epi16(mask, sub), zero), keep), floorv);
        const __m128i psd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m.psd[bin]));
        const __m128i a = _mm_srai_epi16(_mm_sub_epi16(psd, mask), 5);
        return _mm_min_epi16(_mm_max_epi16(a, zero), top);
    };
    const __m128i two = _mm_set1_epi8(2), three = _mm_set1_epi8(3), four = _mm_set1_epi8(4);
    const __m128i fourteen = _mm_set1_epi8(14), fifteen = _mm_set1_epi8(15);
    for (int bin = start & ~15; bin < end; bin += 16) {
        const __m128i a = _mm_packus_epi16(address(bin), address(bin + 8));
        const __m128i b = BapFromAddress(a, std::make_index_sequence<kBapSteps.size()>());
        if constexpr (kStore) _mm_store_si128(reinterpret_cast<__m128i*>(&out[bin]), b);
        if constexpr (kCount) {
            n1 = _mm_sub_epi8(n1, _mm_cmpeq_epi8(b, one));
            n2 = _mm_sub_epi8(n2, _mm_cmpeq_epi8(b, two));
            n3 = _mm_sub_epi8(n3, _mm_cmpeq_epi8(b, three));
            n4 = _mm_sub_epi8(n4, _mm_cmpeq_epi8(b, four));
            n14 = _mm_sub_epi8(n14, _mm_cmpeq_epi8(b, fourteen));
            n15 = _mm_sub_epi8(n15, _mm_cmpeq_epi8(b, fifteen));
            above1 = _mm_add_epi64(above1, _mm_sad_epu8(_mm_subs_epu8(b, one), zero));
        }
    }
    if constexpr (kStore) std::memcpy(bap + start, out.data() + start, std::size_t(end - start));
    if constexpr (kCount) {
        // Widths are bap - 1 from bap 5 to 13; the others differ by a fixed amount.
        const int c2 = SumBytes(n2), c4 = SumBytes(n4);
        counts->ungroupedBits += _mm_cvtsi128_si32(above1) + _mm_cvtsi128_si32(_mm_srli_si128(above1, 8)) +
                                 SumBytes(n3) - c2 - 3 * c4 + SumBytes(n14) + 2 * SumBytes(n15);
        counts->bap1 += SumBytes(n1);
        counts->bap2 += c2;
        counts->bap4 += c4;
    }
#else
    std::uint64_t packed = 0;
    for (int bin = start; bin < end; ++bin) {
        const int mask = (std::max(m.binMask[bin] - snroffset - floor, 0) & 0x1fe0) + floor;
        const int b = kBap[std::clamp((m.psd[bin] - mask) >> 5, 0, 63)];
        if constexpr (kStore) bap[bin] = static_cast<std::uint8_t>(b);
        if constexpr (kCount) packed += kPackedCost[b];
    }
    if constexpr (kCount) AddPacked(packed, *counts);
#endif
}

}  // namespace

void ComputeBap(const ChannelMask& m, int start, int end, int snroffset, int floorcod,
                std::span<std::uint8_t> bap) {
    assert(std::ssize(bap) >= end);
    BapPass<true, false>(m, start, end, snroffset, floorcod, bap.data(), nullptr);
}

void ComputeBap(const ChannelMask& m, int start, int end, int snroffset, int floorcod,
                std::span<std::uint8_t> bap, MantissaCounts& counts) {
    assert(std::ssize(bap) >= end);
    BapPass<true, true>(m, start, end, snroffset, floorcod, bap.data(), &counts);
}

void CountMantissas(const ChannelMask& m, int start, int end, int snroffset, int floorcod,
                    MantissaCounts& counts) {
    BapPass<false, true>(m, start, end, snroffset, floorcod, nullptr, &counts);
}

}  // namespace a52
