#include "quantize.h"

#include <algorithm>
#include <cassert>
#include <cmath>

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

int QuantizeScaled(float m, int bap) {
    if (bap == 0) return 0;
    if (bap < 6) {
        // Level k stands for (2k - (L-1)) / L: its cell is [(2k - L) / L, (2k + 2 - L) / L).
        const int levels = kSymmetricLevels[bap];
        const int k = static_cast<int>(std::floor((m + 1.0f) * 0.5f * levels));
        return std::clamp(k, 0, levels - 1);
    }
    const int width = kMantissaWidth[bap];
    const float scale = static_cast<float>(1 << (width - 1));
    const int v = static_cast<int>(std::lrint(m * scale));
    return std::clamp(v, -(1 << (width - 1)), (1 << (width - 1)) - 1);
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
    for (std::size_t i = 0; i < n; ++i)
        codes[i] = static_cast<std::int16_t>(QuantizeScaled(coefs[i] * kPow2[exps[i]], baps[i]));
}

int MantissaBits(const MantissaCounts& c) {
    const auto& n = c.perBap;
    int bits = (n[1] + 2) / 3 * 5 + (n[2] + 2) / 3 * 7 + (n[4] + 1) / 2 * 7;
    for (int b = 3; b < 16; ++b) bits += n[b] * kMantissaWidth[b];
    return bits;
}

}  // namespace a52
