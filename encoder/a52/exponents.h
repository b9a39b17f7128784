#pragma once
// Exponents: extraction from transform coefficients, the strategy of each block
// across a frame, and the exact exponents a decoder rebuilds from what is sent.

#include <array>
#include <cstdint>
#include <span>

namespace a52 {

enum class ExpStrategy : std::uint8_t { Reuse = 0, D15 = 1, D25 = 2, D45 = 3 };

inline constexpr int kMaxExponent = 24;

// Exponents that share one differential value under a strategy (D15 1, D25 2, D45 4).
constexpr int ExpGroupWidth(ExpStrategy s) { return s == ExpStrategy::D45 ? 4 : static_cast<int>(s); }

// Exponent 0..24 per coefficient: the left shifts that bring it into [0.5, 1)
// (0 for magnitudes of 0.5 and above, 24 for zero and anything too small).
void ExtractExponents(std::span<const float> coefs, std::span<std::uint8_t> exps);

// What a channel's exponent sets carry besides the exponents, and which strategies it may use.
enum class ExpChannel : std::uint8_t {
    Full,      // a full-bandwidth channel coded alone: its bandwidth code and gain range come with a set
    Coupled,   // one in coupling: the gain range only
    Coupling,  // the coupling channel
    Lfe,       // D15 or Reuse only
};

// Strategies of one channel across a frame's blocks from their raw exponents (all spans
// the same size) that cost it the fewest bits: each set's own bits, and for every bin of
// every block a share of a bit per 6 dB step its exponent loses to sharing and grouping.
// A block whose bit b is set in `mustSend` starts a new set; block 0 always does.
// `quick` counts the steps for less: fewer sets, so less work for the bit allocation.
// With `encoded` (which may be blockExps' own bins) every block also ends with the
// exponents the decoder uses for it, as Encode(Cpl)ChannelExponents would leave them.
void ChooseExpStrategies(const std::array<std::span<const std::uint8_t>, 6>& blockExps, ExpChannel kind,
                         unsigned mustSend, bool quick, std::array<ExpStrategy, 6>& out,
                         const std::array<std::span<std::uint8_t>, 6>* encoded = nullptr);

// Lowers each block that sends exponents to the minimum over itself and the
// blocks that reuse them, so every coefficient of those blocks fits its mantissa.
void ShareExponents(const std::array<std::span<std::uint8_t>, 6>& blockExps,
                    const std::array<ExpStrategy, 6>& strategies);

// Turns raw exponents (bins 0..size-1 of a full-bandwidth or LFE channel) into
// exactly what a decoder rebuilds under strategy s: each group at its minimum,
// the first exponent at most 15, steps of at most +-2; never above the raw value.
void ApplyExpStrategy(std::span<std::uint8_t> exps, ExpStrategy s, bool isLfe = false);
// The same for the coupling channel: exps covers its bins [cplstrtmant, cplendmant),
// a multiple of 12; its first exponent is coded against an even reference.
void ApplyCplExpStrategy(std::span<std::uint8_t> exps, ExpStrategy s);

// Share + apply + copy: every block of the channel ends with the exponents the
// decoder uses for it.
void EncodeChannelExponents(const std::array<std::span<std::uint8_t>, 6>& blockExps,
                            const std::array<ExpStrategy, 6>& strategies,
                            bool isLfe = false);
// The same for the coupling channel (spans over its bins only).
void EncodeCplChannelExponents(const std::array<std::span<std::uint8_t>, 6>& blockExps,
                               const std::array<ExpStrategy, 6>& strategies);

// Number of 7-bit groups the syntax carries for count exponents.
int ExponentGroupCount(int count, ExpStrategy s);
int CplExponentGroupCount(int count, ExpStrategy s);

// The 4-bit absolute exponent and the 7-bit groups (25*d0 + 5*d1 + d2, each d the
// step + 2) of exponents already passed through ApplyExpStrategy. Returns the
// number of groups written.
int GroupExponents(std::span<const std::uint8_t> exps, ExpStrategy s, std::uint8_t& absExp,
                   std::span<std::uint8_t> groups);
// Coupling channel: absExp is cplabsexp, the reference halved.
int GroupCplExponents(std::span<const std::uint8_t> exps, ExpStrategy s, std::uint8_t& absExp,
                      std::span<std::uint8_t> groups);

// Bits of one channel-block's exponent fields (absolute exponent and groups; 0 for
// Reuse). The strategy code, chbwcod and gainrng are the frame syntax's to count.
int ExponentBits(int count, ExpStrategy s, bool isLfe);
int CplExponentBits(int count, ExpStrategy s);

}  // namespace a52
