#include "exponents.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace a52 {
namespace {

constexpr int kMaxBins = 256;
constexpr int kBlocks = 6;
// A block sends new exponents when they differ from the previous block's by more
// than 500/256 (about 2 steps of 6 dB) per bin on average: a set shared by blocks
// takes each bin's largest value, and the quieter blocks' mantissas then lose the
// difference (on noise-like and struck material that cost more than new sets).
constexpr int kNewSetStepsPer256Bins = 500;

// Greatest sequence not above v whose neighbours differ by at most 2, with v[0]
// also at most first + 2 when first >= 0 (first is the preceding, fixed value).
void LimitSteps(std::span<std::uint8_t> v, int& first) {
    int prev = first >= 0 ? first : v.empty() ? 0 : v[0];
    for (auto& x : v) {
        x = static_cast<std::uint8_t>(std::min<int>(x, prev + 2));
        prev = x;
    }
    for (std::size_t k = v.size(); k-- > 1;) v[k - 1] = static_cast<std::uint8_t>(std::min<int>(v[k - 1], v[k] + 2));
    if (first >= 0 && !v.empty()) first = std::min<int>(first, v[0] + 2);
}

// Group minima of exps[offset..) in steps of width, limited, written back.
void ApplyGroups(std::span<std::uint8_t> exps, int offset, int width, int values, int& first) {
    const int n = static_cast<int>(exps.size());
    std::array<std::uint8_t, kMaxBins> v{};
    for (int k = 0; k < values; ++k) {
        const int lo = offset + k * width;
        if (lo >= n) {  // tail the decoder rebuilds but nobody uses: repeat
            v[k] = v[k - 1];
            continue;
        }
        const int hi = std::min(lo + width, n);
        v[k] = *std::min_element(exps.begin() + lo, exps.begin() + hi);
    }
    LimitSteps(std::span(v.data(), values), first);
    for (int k = 0; k < values; ++k) {
        const int lo = offset + k * width;
        const int hi = std::min(lo + width, n);
        for (int i = lo; i < hi; ++i) exps[i] = v[k];
    }
}

// Sum of |a[i] - b[i]|.
int AbsDiffSum(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    const std::size_t n = a.size();
    std::size_t i = 0;
    int sum = 0;
#ifdef __SSE2__
    __m128i acc = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&a[i])),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b[i]))));
    sum = _mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8));
#endif
    for (; i < n; ++i) sum += std::abs(a[i] - b[i]);
    return sum;
}

// dst[i] = min(dst[i], src[i]).
void MinInto(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src) {
    const std::size_t n = dst.size();
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        auto* d = reinterpret_cast<__m128i*>(&dst[i]);
        _mm_storeu_si128(d, _mm_min_epu8(_mm_loadu_si128(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(&src[i]))));
    }
#endif
    for (; i < n; ++i) dst[i] = std::min(dst[i], src[i]);
}

void ChooseStrategies(const std::array<std::span<const std::uint8_t>, kBlocks>& blockExps,
                      std::array<ExpStrategy, kBlocks>& out, bool isLfe) {
    const int n = static_cast<int>(blockExps[0].size());
    assert(n > 0 && n <= kMaxBins);
    out.fill(ExpStrategy::Reuse);
    out[0] = ExpStrategy::D15;
    for (int b = 1; b < kBlocks; ++b) {
        const int steps = AbsDiffSum(blockExps[b].first(n), blockExps[b - 1].first(n));
        if (steps * 256 > kNewSetStepsPer256Bins * n) out[b] = ExpStrategy::D15;
    }
    if (isLfe) return;
    // A set that serves many blocks earns fine resolution; one resent every block
    // or two is kept coarse, its bits going to the mantissas instead.
    for (int b = 0; b < kBlocks;) {
        int next = b + 1;
        while (next < kBlocks && out[next] == ExpStrategy::Reuse) ++next;
        const int run = next - b;
        out[b] = run == 1 ? ExpStrategy::D45 : run <= 3 ? ExpStrategy::D25 : ExpStrategy::D15;
        b = next;
    }
}

}  // namespace

void ExtractExponents(std::span<const float> coefs, std::span<std::uint8_t> exps) {
    assert(exps.size() >= coefs.size());
    const std::size_t n = coefs.size();
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i bias = _mm_set1_epi32(126), byte = _mm_set1_epi32(0xff);
    const __m128i most = _mm_set1_epi8(kMaxExponent);
    const auto shifts = [&](std::size_t at) {
        const __m128i bits = _mm_castps_si128(_mm_loadu_ps(&coefs[at]));
        return _mm_sub_epi32(bias, _mm_and_si128(_mm_srli_epi32(bits, 23), byte));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_packs_epi32(shifts(i), shifts(i + 4));
        const __m128i hi = _mm_packs_epi32(shifts(i + 8), shifts(i + 12));
        // Unsigned saturation takes negative shifts to 0; then at most 24.
        const __m128i e = _mm_min_epu8(_mm_packus_epi16(lo, hi), most);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&exps[i]), e);
    }
#endif
    for (; i < n; ++i) {
        // |c| in [2^(b-127), 2^(b-126)) for biased exponent b: 126 - b shifts reach [0.5, 1).
        const int biased = static_cast<int>((std::bit_cast<std::uint32_t>(coefs[i]) >> 23) & 0xff);
        exps[i] = static_cast<std::uint8_t>(std::clamp(126 - biased, 0, kMaxExponent));
    }
}

void ChooseExpStrategies(const std::array<std::span<const std::uint8_t>, kBlocks>& blockExps,
                         std::array<ExpStrategy, kBlocks>& out) {
    ChooseStrategies(blockExps, out, false);
}

void ChooseLfeExpStrategies(const std::array<std::span<const std::uint8_t>, kBlocks>& blockExps,
                            std::array<ExpStrategy, kBlocks>& out) {
    ChooseStrategies(blockExps, out, true);
}

void ShareExponents(const std::array<std::span<std::uint8_t>, kBlocks>& blockExps,
                    const std::array<ExpStrategy, kBlocks>& strategies) {
    assert(strategies[0] != ExpStrategy::Reuse);
    int leader = 0;
    for (int b = 1; b < kBlocks; ++b) {
        if (strategies[b] != ExpStrategy::Reuse) {
            leader = b;
            continue;
        }
        MinInto(blockExps[leader], blockExps[b].first(blockExps[leader].size()));
    }
}

void ApplyExpStrategy(std::span<std::uint8_t> exps, ExpStrategy s, bool isLfe) {
    assert(!isLfe || s == ExpStrategy::D15 || s == ExpStrategy::Reuse);
    (void)isLfe;
    if (s == ExpStrategy::Reuse || exps.empty()) return;
    const int values = 3 * ExponentGroupCount(static_cast<int>(exps.size()), s);
    int first = std::min<int>(exps[0], 15);
    ApplyGroups(exps, 1, ExpGroupWidth(s), values, first);
    exps[0] = static_cast<std::uint8_t>(first);
}

void ApplyCplExpStrategy(std::span<std::uint8_t> exps, ExpStrategy s) {
    if (s == ExpStrategy::Reuse || exps.empty()) return;
    // Any first value is reachable: the reference is the even value at or just below it.
    int first = -1;
    ApplyGroups(exps, 0, ExpGroupWidth(s), 3 * CplExponentGroupCount(static_cast<int>(exps.size()), s), first);
}

namespace {

template <typename Apply>
void EncodeExponents(const std::array<std::span<std::uint8_t>, kBlocks>& blockExps,
                     const std::array<ExpStrategy, kBlocks>& strategies, Apply apply) {
    ShareExponents(blockExps, strategies);
    int leader = 0;
    for (int b = 0; b < kBlocks; ++b) {
        if (strategies[b] == ExpStrategy::Reuse) {
            std::copy(blockExps[leader].begin(), blockExps[leader].end(), blockExps[b].begin());
        } else {
            leader = b;
            apply(blockExps[b], strategies[b]);
        }
    }
}

}  // namespace

void EncodeChannelExponents(const std::array<std::span<std::uint8_t>, kBlocks>& blockExps,
                            const std::array<ExpStrategy, kBlocks>& strategies, bool isLfe) {
    EncodeExponents(blockExps, strategies, [isLfe](std::span<std::uint8_t> e, ExpStrategy s) { ApplyExpStrategy(e, s, isLfe); });
}

void EncodeCplChannelExponents(const std::array<std::span<std::uint8_t>, kBlocks>& blockExps,
                               const std::array<ExpStrategy, kBlocks>& strategies) {
    EncodeExponents(blockExps, strategies, ApplyCplExpStrategy);
}

int ExponentGroupCount(int count, ExpStrategy s) {
    switch (s) {
    case ExpStrategy::D15: return (count - 1) / 3;
    case ExpStrategy::D25: return (count - 1 + 3) / 6;
    case ExpStrategy::D45: return (count - 1 + 9) / 12;
    case ExpStrategy::Reuse: break;
    }
    return 0;
}

int CplExponentGroupCount(int count, ExpStrategy s) {
    return s == ExpStrategy::Reuse ? 0 : count / (3 * ExpGroupWidth(s));
}

namespace {

int PackGroups(std::span<const std::uint8_t> exps, int offset, int width, int groupCount, int prev,
               std::span<std::uint8_t> groups) {
    assert(std::ssize(groups) >= groupCount);
    const int n = static_cast<int>(exps.size());
    for (int g = 0; g < groupCount; ++g) {
        int code = 0;
        for (int j = 0; j < 3; ++j) {
            const int at = offset + (g * 3 + j) * width;
            const int v = at < n ? exps[at] : prev;
            assert(std::abs(v - prev) <= 2);
            code = code * 5 + (v - prev + 2);
            prev = v;
        }
        groups[g] = static_cast<std::uint8_t>(code);
    }
    return groupCount;
}

}  // namespace

int GroupExponents(std::span<const std::uint8_t> exps, ExpStrategy s, std::uint8_t& absExp,
                   std::span<std::uint8_t> groups) {
    if (s == ExpStrategy::Reuse || exps.empty()) return 0;
    assert(exps[0] <= 15);
    absExp = exps[0];
    return PackGroups(exps, 1, ExpGroupWidth(s), ExponentGroupCount(static_cast<int>(exps.size()), s),
                      exps[0], groups);
}

int GroupCplExponents(std::span<const std::uint8_t> exps, ExpStrategy s, std::uint8_t& absExp,
                      std::span<std::uint8_t> groups) {
    if (s == ExpStrategy::Reuse || exps.empty()) return 0;
    absExp = static_cast<std::uint8_t>(exps[0] >> 1);
    return PackGroups(exps, 0, ExpGroupWidth(s), CplExponentGroupCount(static_cast<int>(exps.size()), s),
                      absExp << 1, groups);
}

int ExponentBits(int count, ExpStrategy s, bool /*isLfe: its count of 7 says it*/) {
    return s == ExpStrategy::Reuse ? 0 : 4 + 7 * ExponentGroupCount(count, s);
}

int CplExponentBits(int count, ExpStrategy s) {
    return s == ExpStrategy::Reuse ? 0 : 4 + 7 * CplExponentGroupCount(count, s);
}

}  // namespace a52
