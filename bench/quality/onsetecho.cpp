#include "onsetecho.h"

#include <algorithm>
#include <cmath>

namespace quality {

namespace {

// Energies of 1 ms segments; an onset is a pair of them rising kRise over the kReference
// segments before, above kFloor (mean square, about -50 dBFS), at most one per kGap segments.
constexpr double kRise = 10.0;
constexpr int kReference = 20;
constexpr double kFloor = 1e-5;
constexpr int kGap = 50;

double SquareSum(const Pcm& pcm, int ch, std::int64_t from, std::int64_t to)
{
    double sum = 0.0;
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < std::min(to, pcm.Frames()); ++i)
        sum += double(pcm.At(i, ch)) * pcm.At(i, ch);
    return sum;
}

double ErrorSum(const Pcm& input, const Pcm& decoded, int lag, int ch, std::int64_t from, std::int64_t to)
{
    double sum = 0.0;
    for (std::int64_t i = from; i < to; ++i) {
        const double e = double(decoded.At(i + lag, ch)) - input.At(i, ch);
        sum += e * e;
    }
    return sum;
}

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
                while (built < 0.1 * whole) {
                    built += double(input.At(at, ch)) * input.At(at, ch);
                    ++at;
                }
                onsets.push_back({ch, at - 1});
                s += kGap - 1;
            }
        }
    }
    return onsets;
}

OnsetEcho MeasureOnsetEcho(const Pcm& input, const Pcm& decoded, int lag, int rate, const std::vector<Onset>& onsets)
{
    const std::int64_t ms = rate / 1000;
    double error = 0.0, energy = 0.0, steady = 0.0;
    for (const Onset& o : onsets) {
        if (o.at - 40 * ms < 0 || o.at + 8 * ms + lag > decoded.Frames())
            continue;
        error += ErrorSum(input, decoded, lag, o.channel, o.at - 8 * ms, o.at - ms);
        steady += ErrorSum(input, decoded, lag, o.channel, o.at - 40 * ms, o.at - 12 * ms) * 7.0 / 28.0;
        energy += SquareSum(input, o.channel, o.at, o.at + 8 * ms);
    }
    return {Db(error, energy), Db(error, steady)};
}

} // namespace quality
