#pragma once
// The A/52 analysis filter bank: a 512-sample KBD window (alpha 5) and the
// MDCT, either one 512-point transform (256 coefficients) or, for a block
// that switches, two 256-point transforms whose coefficients interleave.

#include <array>
#include <memory>
#include <span>

namespace a52 {

inline constexpr int kWindowSamples = 512;
inline constexpr int kCoefficients = 256;

// The first half of the window; the second half mirrors it.
const std::array<float, kWindowSamples / 2>& KbdWindow();

class Transform {
public:
    Transform();
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // `samples`: the previous block's 256 samples, then this block's 256.
    void Long(std::span<const float, kWindowSamples> samples, std::span<float, kCoefficients> coefs);
    // The short pair: the first transform's coefficients at even, the second's at odd indexes.
    void ShortPair(std::span<const float, kWindowSamples> samples, std::span<float, kCoefficients> coefs);

private:
    struct Contexts;
    std::unique_ptr<Contexts> tx_;
};

} // namespace a52
