/*
 * Measures how much coding error sits just before sharp attacks in a recording. FindOnsets works
 * on the input alone, so one list of onsets can serve several decodes. MeasureOnsetEcho takes that
 * list and a cutoff in Hz, which CodedBandwidthHz can supply, low-passes the error around each
 * onset and pools the energies into two ratios. Nothing is kept between calls, and positions count
 * input samples, with the lag added only when the decode is read.
 */
#include "onsetecho.h"
#include "powerspectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace quality {

namespace {

// Energies of 1 ms segments; an onset is a pair of them rising kRise over the kReference
// segments before, above kFloor (mean square, about -50 dBFS), at most one per kGap segments.
constexpr double kRise = 10.0;
constexpr int kReference = 20;
constexpr double kFloor = 1e-5;
constexpr int kGap = 50;

// The range is clipped to the recording, so samples outside it count as silence.
double SquareSum(const Pcm& pcm, int ch, std::int64_t from, std::int64_t to)
{
    double sum = 0.0;
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < std::min(to, pcm.Frames()); ++i)
        sum += double(pcm.At(i, ch)) * pcm.At(i, ch);
    return sum;
}

// The error's low-pass: a Kaiser-windowed sinc, short enough (about 1.3 ms each side) that
// the error after an onset does not leak into the milliseconds before it.
constexpr int kHalfTaps = 64;

std::vector<double> LowPass(double cutoffHz, int rate)
{
    // A cutoff at or above half the rate gives fc = 0.5, where the sinc is 1 at the centre and
    // practically 0 elsewhere: the error then passes unfiltered.
    const double fc = std::min(cutoffHz, 0.5 * rate) / rate, beta = 8.0;
    std::vector<double> h(2 * kHalfTaps + 1);
    for (int n = -kHalfTaps; n <= kHalfTaps; ++n) {
        const double x = double(n) / kHalfTaps;
        const double sinc = n == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * n) / (std::numbers::pi * n);
        h[std::size_t(n + kHalfTaps)] = sinc * std::cyl_bessel_i(0.0, beta * std::sqrt(1 - x * x)) / std::cyl_bessel_i(0.0, beta);
    }
    return h;
}

// Energy of the low-passed error over [from, to).
double FilteredErrorSum(const Pcm& input, const Pcm& decoded, int lag, int ch, std::int64_t from, std::int64_t to,
                        const std::vector<double>& h)
{
    // The extra kHalfTaps on each side centre the filter on each output sample, so it adds no
    // delay; the last read, to - from - 1 + 128, is the last element.
    std::vector<double> e(std::size_t(to - from + 2 * kHalfTaps));
    for (std::size_t i = 0; i < e.size(); ++i) {
        const std::int64_t t = from - kHalfTaps + std::int64_t(i);
        e[i] = t < 0 || t + lag >= decoded.Frames() ? 0.0 : double(decoded.At(t + lag, ch)) - input.At(t, ch);
    }
    double sum = 0.0;
    for (std::int64_t i = 0; i < to - from; ++i) {
        double y = 0.0;
        for (std::size_t k = 0; k < h.size(); ++k)
            y += h[k] * e[std::size_t(i) + k];
        sum += y * y;
    }
    return sum;
}

// The floors keep silence finite: two zero energies give 0 dB.
double Db(double a, double b) { return 10.0 * std::log10(std::max(a, 1e-30) / std::max(b, 1e-30)); }

} // namespace

std::vector<Onset> FindOnsets(const Pcm& input, int rate)
{
    const int segment = rate / 1000;
    const std::int64_t segments = input.Frames() / segment;
    std::vector<Onset> onsets;
    for (int ch = 0; ch < input.channels; ++ch) {
        if (IsLfe(input.channels, ch))
            continue;
        std::vector<double> e(static_cast<std::size_t>(segments));
        for (std::int64_t s = 0; s < segments; ++s)
            e[std::size_t(s)] = SquareSum(input, ch, s * segment, (s + 1) * segment) / segment;
        // Starting at 40 keeps the reference segments in range, and the 40 ms MeasureOnsetEcho
        // needs before an onset.
        for (std::int64_t s = 40; s + 1 < segments; ++s) {
            double before = 0.0;
            for (std::int64_t r = s - kReference; r < s; ++r)
                before += e[std::size_t(r)];
            before /= kReference;
            const double now = 0.5 * (e[std::size_t(s)] + e[std::size_t(s + 1)]);
            if (now > kFloor && now > kRise * before) {
                // The onset's first sample: where the segment's energy builds past a tenth of it.
                std::int64_t at = s * segment;
                double built = 0.0;
                const double whole = SquareSum(input, ch, s * segment, (s + 2) * segment);
                // The pair may begin with a quiet segment, so the search spans both. It ends
                // because the whole is above zero here, thanks to kFloor.
                while (built < 0.1 * whole) {
                    built += double(input.At(at, ch)) * input.At(at, ch);
                    ++at;
                }
                // The loop has already stepped past the sample that crossed the tenth.
                onsets.push_back({ch, at - 1});
                s += kGap - 1;
            }
        }
    }
    return onsets;
}

double CodedBandwidthHz(const Pcm& input, const Pcm& decoded, int lag, int rate)
{
    constexpr int n = 2048;
    PowerSpectrum spectrum(n);
    std::vector<double> reference(n / 2), decode(n / 2);
    for (std::int64_t start = 0; start + n <= input.Frames() && start + lag + n <= decoded.Frames(); start += n / 2)
        for (int ch = 0; ch < input.channels; ++ch)
            if (!IsLfe(input.channels, ch)) {
                spectrum.Add(reference, [&](int i) { return input.At(start + i, ch); });
                spectrum.Add(decode, [&](int i) { return decoded.At(start + lag + i, ch); });
            }
    return 1000.0 * CodedBandwidthKhz(decode, reference, rate, n);
}

OnsetEcho MeasureOnsetEcho(const Pcm& input, const Pcm& decoded, int lag, int rate, const std::vector<Onset>& onsets,
                           double cutoffHz)
{
    const std::int64_t ms = rate / 1000;
    const auto h = LowPass(cutoffHz, rate);
    double error = 0.0, energy = 0.0, steady = 0.0;
    for (const Onset& o : onsets) {
        // Skipped onsets add to none of the three sums, so the ratios compare the same onsets.
        if (o.at - 40 * ms < 0 || o.at + 8 * ms + lag > decoded.Frames())
            continue;
        error += FilteredErrorSum(input, decoded, lag, o.channel, o.at - 8 * ms, o.at - ms, h);
        // Scales 28 ms to the 7 ms of the error: a constant error has four times the energy there,
        // and a quarter of it gives a rise of 0 dB.
        steady += FilteredErrorSum(input, decoded, lag, o.channel, o.at - 40 * ms, o.at - 12 * ms, h) * 7.0 / 28.0;
        energy += SquareSum(input, o.channel, o.at, o.at + 8 * ms);
    }
    // Energies are summed before the ratio, so loud onsets weigh more; with no usable onset both
    // figures are 0 dB.
    return {Db(error, energy), Db(error, steady)};
}

} // namespace quality
