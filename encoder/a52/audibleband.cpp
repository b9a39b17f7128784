#include "audibleband.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

namespace a52 {

namespace {

// A full-scale sine plays at this level (dB SPL), and its long block's
// coefficients hold about this much energy.
constexpr double kFullScaleSpl = 92.0;
constexpr double kFullScaleBlockEnergy = 0.33;

// The threshold in quiet of a tone, dB SPL, as the outer and middle ear's
// transfer and the ear's internal noise make it up (frequency in kHz).
double QuietSpl(double khz)
{
    khz = std::max(khz, 0.02);
    const double outerEar = -0.6 * 3.64 * std::pow(khz, -0.8) + 6.5 * std::exp(-0.6 * (khz - 3.3) * (khz - 3.3)) -
                            1e-3 * std::pow(khz, 3.6);
    return 1.456 * std::pow(khz, -0.8) - outerEar;
}

// Per bin, against the threshold of a tone: a band of hearing gathers the bins of its
// width (an ERB: 1.1 kHz at 10 kHz, 12 bins at 48 kHz), whose energies add, so a bin well
// below the tone's threshold still adds to what is heard: four fifths of that gain in dB
// (9.5 dB at 14 kHz), at least 5 dB. (A flat 5 dB cut a recording's hiss at 14-17 kHz from
// frames of speech that both ear models hear: at stereo 256 kbit/s it read 4 dB behind
// ffmpeg by the FFT model, 0.2 behind with this, and the worst recording by the gammatone
// model came from 0.57 dB behind ffmpeg at 160 to 0.47. The whole gain took 0.1-0.4 dB
// more from the gammatone model's means at stereo 192-256; three fifths left speech 1.9
// dB behind. Five channels, whose bits are scarcer, lost 0.05-0.2 dB by both models on
// film mixes with it and keep the flat 5 dB.)
constexpr double kLeastMarginDb = 5.0;
constexpr double kGatheredShare = 0.8;

double MarginDb(double hz, double binHz, bool summed)
{
    const double erbHz = 24.7 * (4.37 * hz / 1000.0 + 1.0);
    return summed ? std::max(kLeastMarginDb, kGatheredShare * 10.0 * std::log10(erbHz / binHz)) : kLeastMarginDb;
}

// Widening: a bin this far above the least energy that counts is clearly heard, and
// no more than this many heard bins are taken. (On the ear model's tuning material a
// pitch pipe's partials above the band gained 3 dB of noise-to-mask ratio at 128 kbit/s
// and 0.9 dB at 160. 16 bins or fewer left most of them out; 48 also took harpsichord
// plucks, and 10 dB or less dense ensembles, whose frames lost more than they gained.)
constexpr float kClearlyHeard = 100.0f;   // 20 dB
constexpr int kMaxWideningBins = 32;

// The narrowest bandwidth code whose band reaches bin `end` (EndBinForBandwidth(code) = 73 + 3 code).
int CodeReaching(int end) { return (end - 73 + 2) / 3; }

}  // namespace

AudibleBandwidth::AudibleBandwidth(int fscod, bool summed)
{
    const double binHz = kSampleRates[std::size_t(std::clamp(fscod, 0, 2))] / 512.0;
    for (int k = 0; k < kBlockSamples; ++k) {
        const double hz = (k + 0.5) * binHz;
        const double db = QuietSpl(hz / 1000.0) - MarginDb(hz, binHz, summed) - kFullScaleSpl;
        heard_[std::size_t(k)] = float(kFullScaleBlockEnergy * std::pow(10.0, db / 10.0));
    }
}

int AudibleBandwidth::Code(std::span<const BlockCoefs* const> channels, int nominal, int lowest) const
{
    const int nominalEnd = EndBinForBandwidth(nominal);
    const int lowestEnd = EndBinForBandwidth(lowest);
    int end = lowestEnd;
    for (const BlockCoefs* coefs : channels)
        for (const auto& block : *coefs)
            for (int k = nominalEnd - 1; k >= end; --k)
                if (block[std::size_t(k)] * block[std::size_t(k)] >= heard_[std::size_t(k)]) {
                    end = k + 1;
                    break;
                }
    return std::clamp(CodeReaching(end), lowest, nominal);
}

int AudibleBandwidth::Widen(std::span<const BlockCoefs* const> channels, int nominal, int highest) const
{
    const int from = EndBinForBandwidth(nominal), to = EndBinForBandwidth(highest);
    // A bin is heard, or clearly heard, when its loudest block of any channel is; four
    // bins at a time (from the group of four holding `from`).
    std::array<float, kBlockSamples> loudest{};
    const int first = from & ~3;
    for (const BlockCoefs* coefs : channels)
        for (const auto& block : *coefs)
            for (int k = first; k < to; k += 4) {
                const __m128 x = _mm_loadu_ps(block.data() + k);
                _mm_storeu_ps(loudest.data() + k, _mm_max_ps(_mm_loadu_ps(loudest.data() + k), _mm_mul_ps(x, x)));
            }
    int count = 0, end = from;
    bool clear = false;
    for (int k = from; k < to; ++k) {
        if (loudest[std::size_t(k)] >= heard_[std::size_t(k)]) {
            ++count;
            end = k + 1;
        }
        clear = clear || loudest[std::size_t(k)] >= kClearlyHeard * heard_[std::size_t(k)];
    }
    if (!clear || count > kMaxWideningBins)
        return nominal;
    return std::clamp(CodeReaching(end), nominal, highest);
}

}  // namespace a52
