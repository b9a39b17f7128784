#include "gammatone.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace quality {

namespace {

constexpr double kFullScaleSineDbSpl = 92.0;
constexpr double kErbStep = 1.0;
constexpr int kStages = 4;
// Below the spread and smeared excitation the mask lies this far.
constexpr double kMaskOffsetDb = 5.0;
// Spreading per ERB toward lower filters, and toward higher ones at a level of 0 dB SPL; the
// upper slope flattens by 0.15 dB per dB of the masker's level, down to 4 dB per ERB.
constexpr double kLowerSlopeDb = 24.0;
constexpr double kUpperSlopeDb = 18.0, kUpperSlopePerDb = 0.15, kFlattestUpperDb = 4.0;
// Forward masking: 20 dB per decade of the time since the masker plus 2 ms, for 200 ms;
// backward masking: 15 dB per 3 ms step, two steps.
constexpr double kForwardSeconds = 0.2, kForwardKneeSeconds = 0.002, kForwardDbPerDecade = 20.0;
constexpr double kBackwardDbPerStep = 15.0;
constexpr int kBackwardSteps = 2;
constexpr double kSilentMeanSquare = 1e-10; // -100 dBFS

double FromDb(double db) { return std::pow(10.0, db / 10.0); }
double ErbNumber(double hz) { return 21.4 * std::log10(1.0 + 0.00437 * hz); }
double HzOfErbNumber(double e) { return (std::pow(10.0, e / 21.4) - 1.0) / 0.00437; }
double ErbHz(double hz) { return 24.7 * (4.37 * hz / 1000.0 + 1.0); }

// The threshold in quiet of a tone, in dB SPL.
double QuietDb(double hz)
{
    const double k = std::max(hz, 20.0) / 1000.0;
    return 3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) + 1e-3 * std::pow(k, 4.0);
}

} // namespace

double GammatoneScore::TotalNmrDb() const { return 10.0 * std::log10(std::max(meanNmr, 1e-10)); }

GammatoneEar::GammatoneEar(int sampleRate, double lowHz, double highHz)
    : rate_(sampleRate), stepSamples_(int(std::lround(kStepSeconds * sampleRate)))
{
    const double top = std::min(highHz, 0.45 * sampleRate);
    for (double e = ErbNumber(lowHz); e <= ErbNumber(top) + 1e-9; e += kErbStep) {
        const double hz = HzOfErbNumber(e);
        centreHz_.push_back(hz);
        pole_.push_back(std::exp(-2.0 * std::numbers::pi * 1.019 * ErbHz(hz) / sampleRate));
        quiet_.push_back(FromDb(QuietDb(hz)));
    }
}

std::vector<std::vector<double>> GammatoneEar::Mask(const std::vector<std::vector<double>>& excitation) const
{
    const std::size_t bands = centreHz_.size(), steps = excitation.size();
    // Each band's excitation spreads over the others, its spreading function scaled to unit sum
    // so that a flat excitation stays where it is.
    std::vector<std::vector<double>> spread(steps, std::vector<double>(bands, 0.0));
    const double lowerStep = FromDb(-kLowerSlopeDb * kErbStep);
    std::vector<double> weights(bands);
    for (std::size_t t = 0; t < steps; ++t)
        for (std::size_t j = 0; j < bands; ++j) {
            const double e = excitation[t][j];
            if (e <= 0.0)
                continue;
            const double levelDb = 10.0 * std::log10(e);
            const double upperStep =
                FromDb(-std::max(kFlattestUpperDb, kUpperSlopeDb - kUpperSlopePerDb * std::max(levelDb, 0.0)) * kErbStep);
            double total = 0.0, w = 1.0;
            for (std::size_t k = j + 1; k-- > 0; w *= lowerStep)
                total += (weights[k] = w);
            w = upperStep;
            for (std::size_t k = j + 1; k < bands; ++k, w *= upperStep)
                total += (weights[k] = w);
            for (std::size_t k = 0; k < bands; ++k)
                spread[t][k] += e * weights[k] / total;
        }
    // Masking in time: the largest of the step's own excitation, the fading ones before it and
    // the two after it.
    const int forwardSteps = int(kForwardSeconds / kStepSeconds);
    std::vector<double> forward(std::size_t(forwardSteps) + 1), backward(kBackwardSteps + 1);
    for (int d = 1; d <= forwardSteps; ++d)
        forward[std::size_t(d)] = FromDb(-kForwardDbPerDecade * std::log10(1.0 + d * kStepSeconds / kForwardKneeSeconds));
    for (int d = 1; d <= kBackwardSteps; ++d)
        backward[std::size_t(d)] = FromDb(-kBackwardDbPerStep * d);
    const double offset = FromDb(-kMaskOffsetDb);
    std::vector<std::vector<double>> mask(steps, std::vector<double>(bands));
    for (std::size_t t = 0; t < steps; ++t)
        for (std::size_t k = 0; k < bands; ++k) {
            double m = spread[t][k];
            for (int d = 1; d <= forwardSteps && std::size_t(d) <= t; ++d)
                m = std::max(m, spread[t - std::size_t(d)][k] * forward[std::size_t(d)]);
            for (int d = 1; d <= kBackwardSteps && t + std::size_t(d) < steps; ++d)
                m = std::max(m, spread[t + std::size_t(d)][k] * backward[std::size_t(d)]);
            mask[t][k] = std::max(m * offset, quiet_[k]);
        }
    return mask;
}

GammatoneScore GammatoneEar::Score(const Pcm& reference, const Pcm& decoded, int ch, int lag) const
{
    const std::int64_t frames = std::min(reference.Frames(), decoded.Frames() - lag);
    const std::size_t bands = centreHz_.size();
    const std::size_t steps = frames > 0 ? std::size_t((frames + stepSamples_ - 1) / stepSamples_) : 0;
    std::vector<std::vector<double>> signal(steps, std::vector<double>(bands, 0.0)), noise(signal);
    std::vector<bool> silent(steps, true);
    for (std::size_t s = 0; s < steps; ++s) {
        double refSquares = 0.0, decSquares = 0.0;
        const std::int64_t end = std::min<std::int64_t>(frames, std::int64_t(s + 1) * stepSamples_);
        for (std::int64_t i = std::int64_t(s) * stepSamples_; i < end; ++i) {
            refSquares += double(reference.At(i, ch)) * reference.At(i, ch);
            decSquares += double(decoded.At(i + lag, ch)) * decoded.At(i + lag, ch);
        }
        silent[s] = std::max(refSquares, decSquares) < kSilentMeanSquare * stepSamples_;
    }
    // Each filter shifts its band to 0 Hz and low-passes it with four one-pole stages: the
    // complex envelope of a gammatone filter, with unit gain at its centre. A sine's power is
    // twice its envelope's squared magnitude there.
    const double scale = 2.0 * FromDb(kFullScaleSineDbSpl) / stepSamples_;
    for (std::size_t k = 0; k < bands; ++k) {
        const double a = pole_[k], b = 1.0 - a;
        const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi * centreHz_[k] / rate_);
        std::complex<double> phase = 1.0, x[kStages] = {}, e[kStages] = {};
        double sumX = 0.0, sumE = 0.0;
        for (std::int64_t i = 0; i < frames; ++i) {
            const double r = reference.At(i, ch), d = double(decoded.At(i + lag, ch)) - r;
            std::complex<double> inX = phase * r, inE = phase * d;
            for (int stage = 0; stage < kStages; ++stage) {
                x[stage] = b * inX + a * x[stage];
                e[stage] = b * inE + a * e[stage];
                inX = x[stage];
                inE = e[stage];
            }
            sumX += std::norm(inX);
            sumE += std::norm(inE);
            phase *= turn;
            if ((i + 1) % stepSamples_ == 0 || i + 1 == frames) {
                const std::size_t s = std::size_t(i / stepSamples_);
                signal[s][k] = sumX * scale;
                noise[s][k] = sumE * scale;
                sumX = sumE = 0.0;
                phase /= std::abs(phase);
            }
        }
    }
    const auto mask = Mask(signal);
    GammatoneScore score;
    score.bandCentreHz = centreHz_;
    score.bandNmr.assign(bands, 0.0);
    for (std::size_t s = 0; s < steps; ++s) {
        if (silent[s])
            continue;
        double sum = 0.0;
        for (std::size_t k = 0; k < bands; ++k) {
            const double ratio = noise[s][k] / mask[s][k];
            sum += ratio;
            score.bandNmr[k] += ratio;
        }
        score.meanNmr += sum / double(bands);
        ++score.steps;
    }
    if (score.steps) {
        score.meanNmr /= score.steps;
        for (double& r : score.bandNmr)
            r /= score.steps;
    }
    return score;
}

GammatoneScore Combine(const std::vector<GammatoneScore>& channels)
{
    GammatoneScore whole;
    if (channels.empty())
        return whole;
    whole.bandCentreHz = channels.front().bandCentreHz;
    whole.bandNmr.assign(whole.bandCentreHz.size(), 0.0);
    for (const GammatoneScore& c : channels) {
        whole.steps += c.steps;
        whole.meanNmr += c.meanNmr / double(channels.size());
        for (std::size_t k = 0; k < whole.bandNmr.size() && k < c.bandNmr.size(); ++k)
            whole.bandNmr[k] += c.bandNmr[k] / double(channels.size());
    }
    return whole;
}

} // namespace quality
