// The frame encoder's side of the strategies decided outside it: gain words,
// exponents around block switches and the variable bandwidth trial.

#include "bandwidth.h"
#include "frameencoder.h"

#include <algorithm>
#include <cmath>

namespace a52 {

void FrameEncoder::ApplyGainWords()
{
    const bool dual = setup_.bsi.acmod == 0;
    for (int b = 0; b < kAudioBlocks; ++b) {
        AudioBlock& block = frame_.blocks[std::size_t(b)];
        block.dynrng.reset();
        if (controls_.dynrng)
            block.dynrng = (*controls_.dynrng)[std::size_t(b)];
        block.dynrng2 = dual ? block.dynrng : std::nullopt;
    }
    frame_.bsi.compr = controls_.compr ? controls_.compr : setup_.bsi.compr;
    frame_.bsi.compr2 = controls_.compr && dual ? controls_.compr : setup_.bsi.compr2;
}

namespace {
// SNR index steps (16 = 3 dB less noise) for the blocks whose windows hold an
// attack: the short pair's block and the one after. Short transforms only keep
// the noise within 256 samples; what lands before the attack within them must
// also be quieter. With only the attack's own block switching, two blocks share
// what three did: 18 dB each.
constexpr int kAttackSnrBoost = 96;
// A long block holding an onset spreads its noise over the 256 samples before its
// new ones: 9 dB less of it there. Real drum kits, a piano's hammers and plucked
// strings lost 1-4 dB of pre-echo for at most 0.35 dB of noise-to-mask ratio at
// 128-192 kbit/s stereo (dense applause 0.5-0.6 dB); 18 dB cost 0.5-1.2 dB for little
// more, and the block after it as well bought nothing.
constexpr int kOnsetSnrBoost = 48;
// The block before it ends where the onset's pre-echo lies, and the bits the onset's
// block takes would otherwise come from it too: 6 dB less noise there. Real drum kits
// and piano at 128-192 kbit/s stereo lost another 0.3-0.6 dB of the error before their
// onsets for 0.03-0.05 dB of noise-to-mask ratio (generated applause 0.1-0.15 dB); 9 dB
// bought no more for 0.05 dB more.
constexpr int kLeadInSnrBoost = 32;
constexpr int kMaxSnrIndex = 63 * 16 + 15;
} // namespace

int FrameEncoder::BlockSnrIndex(int snr, int block) const
{
    auto attack = [&](int b) {
        if (b < 0)
            return false;
        for (int c = 0; c < fullChannels_; ++c)
            if (controls_.blksw[std::size_t(b)][std::size_t(c)])
                return true;
        return false;
    };
    if (snr == 0 || !boostAttacks_)
        return snr;
    if (attack(block) || attack(block - 1))
        return std::min(kMaxSnrIndex, snr + kAttackSnrBoost);
    if (controls_.onset[std::size_t(block)])
        return std::min(kMaxSnrIndex, snr + kOnsetSnrBoost);
    if (controls_.leadIn[std::size_t(block)])
        return std::min(kMaxSnrIndex, snr + kLeadInSnrBoost);
    return snr;
}

// The SNR offsets are sent again wherever a block's differs from the one before.
void FrameEncoder::MarkSnrChanges()
{
    constexpr int probe = 15 * 16;
    for (int b = 1; b < kAudioBlocks; ++b)
        frame_.blocks[std::size_t(b)].snroffste = BlockSnrIndex(probe, b) != BlockSnrIndex(probe, b - 1);
}

bool FrameEncoder::Switches(int b, int c) const
{
    const auto& flags = controls_.blksw[std::size_t(b)];
    if (c < fullChannels_)
        return bool(flags[std::size_t(c)]);
    if (c != kCoupling)
        return false;
    for (int f = 0; f < fullChannels_; ++f)
        if (flags[std::size_t(f)])
            return true;
    return false;
}

// A block that switches, and the long block after it, look nothing like the block
// before: they get exponents of their own. A block whose SNR offset differs from the
// block before may still reuse its exponents: the decoder allocates it again from the
// same mask (with the onset boosts, real drum kits lost up to 0.4 dB more of the error
// before their onsets, and 0.03-0.08 dB less noise-to-mask ratio, than with sets of
// their own).
unsigned FrameEncoder::BlocksStartingSets(int c) const
{
    unsigned starts = 1;
    for (int b = 1; b < kAudioBlocks; ++b)
        if (Switches(b, c) || Switches(b - 1, c))
            starts |= 1u << b;
    return starts;
}

// Mantissa bits grow with the SNR index almost along a straight line, so secant steps from
// a first guess close in on the largest index that fits in a few passes, where bisection
// takes ten. A bracket is kept (lo fits, hi does not): a guess outside it is pulled to its
// edge, and a search that runs long halves it. The steps follow the bits counted without
// grouping, which never fall as the index rises; the grouped count is never below them,
// so no index past the one they lead to fits, and stepping down from there until the
// grouped count fits finds the highest index that does.
//
// That index is the same from any first guess: both searches start from the previous
// frame's answer (closer, so fewer passes; threads still give the same bytes, since a run
// that joins another agrees with it from the frame it shares on). With -fba 1 the search
// settles within a few fine steps.
int FrameEncoder::SearchSnr(int budget)
{
    constexpr int kFirstGuess = 20 * 16;
    constexpr int kFirstStep = 64;           // far enough for the first secant to see the slope
    // From the previous frame's answer the exact search's first step of 8 took the fewest
    // passes over the ear model's material (an eighth fewer on average than from a fixed guess,
    // up to a third on steady material; 4 and 16 took more).
    constexpr int kNearStep = 4, kExactNearStep = 8;
    constexpr int kSecantPasses = 4;
    const bool fast = controls_.fastSearch;
    const std::int64_t target = 6 * std::int64_t(budget);
    int lo = 0, hi = kMaxSnrIndex + 1;      // index 0 sends no mantissas: it always fits
    int loBits = 0;
    const bool near = lastSnr_ > 0;
    int guess = near ? lastSnr_ : kFirstGuess, previous = -1;
    std::int64_t previousSixths = 0;
    // -fba 1 settles for an index less than kNearStep below the crossing: about 0.75 dB of
    // SNR at worst, and on the ear model's material 0.07 dB of noise-to-mask ratio on average,
    // for fewer passes (the leftover bits then raise single channels as after any search).
    const int settled = fast ? kNearStep : 1;
    for (int pass = 0; hi - lo > settled; ++pass) {
        guess = std::clamp(guess, lo + 1, hi - 1);
        const int bits = MantissaBitsAt(guess);
        const std::int64_t sixths = bapSixths_;
        if (sixths <= target) {
            lo = guess;
            loBits = bits;
        } else {
            hi = guess;
        }
        const int step = pass == 0 && near ? (fast ? kNearStep : kExactNearStep) : kFirstStep;
        int next = sixths <= target ? guess + step : guess - step;
        if (previous >= 0 && sixths != previousSixths) {
            const double slope = double(sixths - previousSixths) / double(guess - previous);
            next = guess + int(std::floor(double(target - sixths) / slope));
        }
        previous = guess;
        previousSixths = sixths;
        // Just past the bracket's low end: the pass that proves the answer.
        guess = next <= lo ? lo + 1 : next >= hi ? hi - 1 : next;
        if (pass >= kSecantPasses)
            guess = lo + (hi - lo) / 2;
    }
    while (lo > 0 && loBits > budget)
        loBits = MantissaBitsAt(--lo);
    return lo;
}

void FrameEncoder::SetBandwidth(int code)
{
    setup_.bandwidthCode = code;
    // Coupled channels end where coupling starts.
    for (int c = 0; c < fullChannels_; ++c)
        ch_[std::size_t(c)].end =
            InCoupling(c) ? layout_->StartBin() : EndBinForBandwidth(std::min(code, ch_[std::size_t(c)].ownBandCode));
}

// Fits the frame at the nominal bandwidth first; the SNR it reaches there
// sets the frame's own code. Rematrixing works in place, so it runs on a copy.
void FrameEncoder::ChooseVariableBandwidth(std::int64_t frameIndex)
{
    const int nominal = setup_.bandwidthCode;
    SetBandwidth(nominal);
    const bool pair = setup_.bsi.acmod == 2;
    std::array<std::array<std::array<float, kBlockSamples>, kAudioBlocks>, 2> saved;
    if (pair) {
        saved[0] = ch_[0].coefs;
        saved[1] = ch_[1].coefs;
    }
    Rematrix();
    const int snr = Fit(frameIndex);
    if (pair) {
        ch_[0].coefs = saved[0];
        ch_[1].coefs = saved[1];
    }
    SetBandwidth(snr < 0 ? nominal : VariableBandwidthCode(nominal, snr));
}

} // namespace a52
