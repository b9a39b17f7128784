#pragma once
// Mantissa quantisation and the bits a block's mantissas cost.

#include <array>
#include <cstdint>
#include <span>

namespace a52 {

// Levels of the symmetric quantisers (bap 1..5) and widths of the two's complement
// ones (bap 6..15); bap 0 sends nothing.
inline constexpr std::array<std::uint8_t, 6> kSymmetricLevels = {0, 3, 5, 7, 11, 15};
inline constexpr std::array<std::uint8_t, 16> kMantissaWidth = {0, 0, 0, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};

// The code written for coef scaled by 2^exp: a level index 0..levels-1 for bap 1..5,
// a signed value for bap >= 6 (the packer keeps its low bits), 0 for bap 0.
// Mantissas outside [-1, 1) are clipped to the outermost level.
int QuantizeMantissa(float coef, int exp, int bap);
// The mantissa value in [-1, 1) a decoder gives the code (before its 2^-exp scaling).
float DequantizeMantissa(int code, int bap);

// Block-level form over bins [0, coefs.size()).
void QuantizeMantissas(std::span<const float> coefs, std::span<const std::uint8_t> exps,
                       std::span<const std::uint8_t> baps, std::span<std::int16_t> codes);

// What an audio block's mantissas cost, over all its channels: the bits of those
// sent alone, and how many of the grouped kinds (bap 1, 2, 4) there are.
struct MantissaCounts {
    int ungroupedBits = 0;
    int bap1 = 0, bap2 = 0, bap4 = 0;

    void Add(std::span<const std::uint8_t> baps);
    MantissaCounts& operator+=(const MantissaCounts& o) {
        ungroupedBits += o.ungroupedBits;
        bap1 += o.bap1;
        bap2 += o.bap2;
        bap4 += o.bap4;
        return *this;
    }
};

// Bits of those mantissas: bap 1 and 2 go three to a 5- and 7-bit word, bap 4 two to
// a 7-bit word, a partial group at the block's end still takes a whole word.
int MantissaBits(const MantissaCounts& counts);
// The same in sixths of a bit with each grouped mantissa its share of a word:
// unlike the grouped count it never falls when a mantissa moves to a larger pointer.
constexpr std::int64_t GroupFreeSixths(const MantissaCounts& c) {
    return 6 * std::int64_t(c.ungroupedBits) + 10 * std::int64_t(c.bap1) + 14 * std::int64_t(c.bap2) +
           21 * std::int64_t(c.bap4);
}

}  // namespace a52
