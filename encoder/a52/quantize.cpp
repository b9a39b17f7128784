#include "quantize.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace a52 {
namespace {

constexpr std::array<float, 25> kPow2 = [] {
    std::array<float, 25> p{};
    float v = 1.0f;
    for (auto& x : p) {
        x = v;
        v *= 2.0f;
    }
    return p;
}();

// code = floor(m * scale + offset) within [lo, hi]: level index floor((m + 1) * L / 2) for
// the symmetric quantisers, m * 2^(w-1) rounded for the two's complement ones.
struct alignas(16) Rule {
    float scale, offset, lo, hi;
};

constexpr std::array<Rule, 16> kRules = [] {
    std::array<Rule, 16> r{};
    for (int b = 1; b < 16; ++b) {
        if (b < 6) {
            const float levels = kSymmetricLevels[b];
            r[b] = {levels / 2, levels / 2, 0, levels - 1};
        } else {
            const float half = static_cast<float>(1 << (kMantissaWidth[b] - 1));
            r[b] = {half, 0.5f, -half, half - 1};
        }
    }
    return r;
}();

int QuantizeScaled(float m, int bap) {
    const Rule& r = kRules[bap];
    // Clamped first (NaN goes to lo), so the conversion is always in range.
    const float y = std::min(std::max(r.lo, m * r.scale + r.offset), r.hi);
    const int t = static_cast<int>(y);
    return t - (y < static_cast<float>(t));
}

}  // namespace

int QuantizeMantissa(float coef, int exp, int bap) {
    assert(exp >= 0 && exp <= 24 && bap >= 0 && bap <= 15);
    return QuantizeScaled(coef * kPow2[exp], bap);
}

float DequantizeMantissa(int code, int bap) {
    if (bap == 0) return 0.0f;
    if (bap < 6) {
        const int levels = kSymmetricLevels[bap];
        return static_cast<float>(2 * code - (levels - 1)) / static_cast<float>(levels);
    }
    return static_cast<float>(code) / static_cast<float>(1 << (kMantissaWidth[bap] - 1));
}

void QuantizeMantissas(std::span<const float> coefs, std::span<const std::uint8_t> exps,
                       std::span<const std::uint8_t> baps, std::span<std::int16_t> codes) {
    const std::size_t n = coefs.size();
    assert(exps.size() >= n && baps.size() >= n && codes.size() >= n);
    std::size_t i = 0;
#ifdef __SSE2__
    // Four bins at a time: each bin's rule is one vector, transposed into four.
    const __m128i bias = _mm_set1_epi32(127), zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        std::uint32_t e4;
        std::memcpy(&e4, &exps[i], 4);
        const __m128i e = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(e4)), zero), zero);
        const __m128 pow2 = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(e, bias), 23));
        const __m128 m = _mm_mul_ps(_mm_loadu_ps(&coefs[i]), pow2);
        __m128 scale = _mm_load_ps(&kRules[baps[i]].scale), offset = _mm_load_ps(&kRules[baps[i + 1]].scale);
        __m128 lo = _mm_load_ps(&kRules[baps[i + 2]].scale), hi = _mm_load_ps(&kRules[baps[i + 3]].scale);
        _MM_TRANSPOSE4_PS(scale, offset, lo, hi);
        // maxps gives its second operand when the first is NaN: NaN goes to lo.
        const __m128 y = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(m, scale), offset), lo), hi);
        const __m128i t = _mm_cvttps_epi32(y);
        const __m128i down = _mm_castps_si128(_mm_cmplt_ps(y, _mm_cvtepi32_ps(t)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&codes[i]), _mm_packs_epi32(_mm_add_epi32(t, down), zero));
    }
#endif
    for (; i < n; ++i)
        codes[i] = static_cast<std::int16_t>(QuantizeScaled(coefs[i] * kPow2[exps[i]], baps[i]));
}

void MantissaCounts::Add(std::span<const std::uint8_t> baps) {
    for (const auto b : baps) {
        ungroupedBits += kMantissaWidth[b];
        bap1 += b == 1;
        bap2 += b == 2;
        bap4 += b == 4;
    }
}

int MantissaBits(const MantissaCounts& c) {
    return c.ungroupedBits + (c.bap1 + 2) / 3 * 5 + (c.bap2 + 2) / 3 * 7 + (c.bap4 + 1) / 2 * 7;
}

}  // namespace a52
