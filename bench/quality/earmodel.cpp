#include "earmodel.h"

#include <algorithm>
#include <cmath>

namespace quality {

namespace {

double Bark(double hz) { return 7.0 * std::asinh(hz / 650.0); }
double Hz(double bark) { return 650.0 * std::sinh(bark / 7.0); }
double FromDb(double db) { return std::pow(10.0, db / 10.0); }

// The outer and middle ear's transfer, in dB of power.
double OuterEarDb(double hz)
{
    const double k = hz / 1000.0;
    return -0.6 * 3.64 * std::pow(k, -0.8) + 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) - 1e-3 * std::pow(k, 3.6);
}

// Together with the outer ear's weighting, the internal noise makes up the threshold in quiet;
// the mask never falls below it.
double InternalNoiseDb(double hz) { return 1.456 * std::pow(hz / 1000.0, -0.8); }

// Below 12 Bark the mask lies 3 dB under the spread excitation, above it a quarter dB per Bark.
double MaskOffsetDb(double bark) { return bark <= 12.0 ? 3.0 : 0.25 * bark; }

// Lower bands: 27 dB per Bark. Higher bands: 24 + 230 Hz / f - 0.2 dB per dB of level, per Bark.
constexpr double kLowerSlopeDb = 27.0;
double UpperSlopeDb(double hz, double levelDb) { return std::max(0.1, 24.0 + 230.0 / hz - 0.2 * levelDb); }

// Spread energies add with a compressive exponent, as loudness does.
constexpr double kSpreadExponent = 0.4;

// Forward masking decays with a time constant from 8 ms (high bands) to 30 ms (at 100 Hz).
double ForwardTimeConstant(double hz) { return 0.008 + 100.0 / hz * (0.030 - 0.008); }

} // namespace

EarModel::EarModel(int sampleRate, double lowHz, double highHz, int fftSize)
{
    const double top = std::min(highHz, sampleRate / 2.0);
    const double zLow = Bark(lowHz), zHigh = Bark(top);
    const int bands = std::max(1, int(std::ceil((zHigh - zLow) / bandStep_ - 1e-9)));
    const double binHz = double(sampleRate) / fftSize;
    // A full-scale sine's Hann-windowed power, summed over the bins it falls into, is 3N²/32.
    const double scale = FromDb(kFullScaleSineDbSpl) * 32.0 / (3.0 * double(fftSize) * fftSize);
    const double framesPerSecond = double(sampleRate) / (fftSize / 2);
    for (int b = 0; b < bands; ++b) {
        const double zl = zLow + b * bandStep_, zu = std::min(zHigh, zl + bandStep_);
        const double fl = Hz(zl), fu = Hz(zu), fc = Hz((zl + zu) / 2);
        std::vector<BinShare> shares;
        for (int k = std::max(0, int(fl / binHz) - 1); k <= std::min(fftSize / 2, int(fu / binHz) + 1); ++k) {
            const double overlap = std::min(fu, (k + 0.5) * binHz) - std::max(fl, (k - 0.5) * binHz);
            if (overlap > 0)
                shares.push_back({k, overlap / binHz * scale * FromDb(OuterEarDb(std::max(k * binHz, 20.0)))});
        }
        bins_.push_back(std::move(shares));
        centreHz_.push_back(fc);
        internalNoise_.push_back(FromDb(InternalNoiseDb(fc)));
        offset_.push_back(FromDb(-MaskOffsetDb((zl + zu) / 2)));
        forwardDecay_.push_back(std::exp(-1.0 / (framesPerSecond * ForwardTimeConstant(fc))));
    }
    spreadNorm_.assign(std::size_t(bands), 1.0);
    spreadNorm_ = Spread(std::vector<double>(std::size_t(bands), 1.0));
    forward_.assign(std::size_t(bands), 0.0);
}

std::vector<double> EarModel::BandEnergies(std::span<const double> power) const
{
    std::vector<double> energies(bins_.size(), 0.0);
    for (std::size_t b = 0; b < bins_.size(); ++b)
        for (const BinShare& share : bins_[b])
            energies[b] += power[std::size_t(share.bin)] * share.weight;
    return energies;
}

// Each band's energy spreads over the others with the slopes above, its spreading function
// scaled to unit sum; the contributions add with the compressive exponent.
std::vector<double> EarModel::Spread(const std::vector<double>& energies) const
{
    const std::size_t n = energies.size();
    std::vector<double> sum(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        const double e = energies[j];
        if (e <= 0.0)
            continue;
        const double lowerStep = FromDb(-kLowerSlopeDb * bandStep_);
        const double upperStep = FromDb(-UpperSlopeDb(centreHz_[j], 10.0 * std::log10(e)) * bandStep_);
        // The spreading function's sum over all bands, to scale it to unit sum.
        const double total = 1.0 + lowerStep * (1.0 - std::pow(lowerStep, double(j))) / (1.0 - lowerStep) +
                             upperStep * (1.0 - std::pow(upperStep, double(n - 1 - j))) / (1.0 - upperStep);
        // Each contribution raised to the exponent: the steps compound as powers too.
        const double own = std::pow(e / total, kSpreadExponent);
        const double lower = std::pow(lowerStep, kSpreadExponent), upper = std::pow(upperStep, kSpreadExponent);
        sum[j] += own;
        double g = own;
        for (std::size_t k = j; k-- > 0 && g > 1e-30;)
            sum[k] += (g *= lower);
        g = own;
        for (std::size_t k = j + 1; k < n && g > own * 1e-6; ++k)
            sum[k] += (g *= upper);
    }
    std::vector<double> spread(n);
    for (std::size_t k = 0; k < n; ++k)
        spread[k] = std::pow(sum[k], 1.0 / kSpreadExponent) / spreadNorm_[k];
    return spread;
}

std::vector<double> EarModel::Mask(const std::vector<double>& reference)
{
    std::vector<double> excitation(reference.size());
    for (std::size_t b = 0; b < reference.size(); ++b)
        excitation[b] = reference[b] + internalNoise_[b];
    excitation = Spread(excitation);
    std::vector<double> mask(reference.size());
    for (std::size_t b = 0; b < reference.size(); ++b) {
        forward_[b] = forwardDecay_[b] * forward_[b] + (1.0 - forwardDecay_[b]) * excitation[b];
        mask[b] = std::max(std::max(forward_[b], excitation[b]) * offset_[b], internalNoise_[b]);
    }
    return mask;
}

FrameNmr CompareBands(const std::vector<double>& noise, const std::vector<double>& mask)
{
    FrameNmr frame;
    double sum = 0.0, worst = 0.0;
    for (std::size_t b = 0; b < noise.size(); ++b) {
        const double ratio = noise[b] / mask[b];
        sum += ratio;
        worst = std::max(worst, ratio);
    }
    frame.meanRatio = sum / double(noise.size());
    frame.worstDb = 10.0 * std::log10(std::max(worst, 1e-20));
    return frame;
}

} // namespace quality
