/*
 * Loads raw float audio into Pcm and measures a decode against its input. FindLag supplies the lag
 * that SnrDb needs to line up the same moments in both signals. The two bandwidth functions work
 * on summed FFT power instead: they pool bins into groups of eight and turn the highest group that
 * qualifies into a frequency. The functions share no state.
 */
#include "decodedpcm.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace quality {

namespace {
constexpr int kLagSearch = 768;
constexpr int kBandBins = 8;
} // namespace

Pcm ReadRaw(const std::string& path, int channels)
{
    std::ifstream in(path, std::ios::binary);
    Pcm pcm;
    pcm.channels = channels;
    in.seekg(0, std::ios::end);
    // The integer division drops trailing bytes that do not fill a float: a 10-byte file gives 2
    // samples.
    pcm.samples.resize(std::size_t(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(pcm.samples.data()), std::streamsize(pcm.samples.size() * sizeof(float)));
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return pcm;
}

int FindLag(const Pcm& input, const Pcm& decoded)
{
    const std::int64_t span = std::min<std::int64_t>(input.Frames(), 16384);
    // Normalised by the decode's energy over the span: a note swelling in a periodic signal
    // would otherwise pull the match a few periods late.
    double best = -1.0;
    // Stays the answer when the decode is shorter than the span, since the loop then stops at lag
    // 0.
    int bestLag = kExpectedLag;
    for (int lag = 0; lag <= kLagSearch; ++lag) {
        if (span + lag > decoded.Frames())
            break;
        double dot = 0.0, energy = 0.0;
        for (std::int64_t i = 0; i < span; ++i)
            for (int ch = 0; ch < input.channels; ++ch) {
                const double y = decoded.At(i + lag, ch);
                dot += double(input.At(i, ch)) * y;
                energy += y * y;
            }
        // The input's energy is the same at each lag, so leaving it out does not change which lag
        // wins.
        const double match = dot / std::sqrt(std::max(energy, 1e-30));
        // Strictly greater, so equal matches keep the smaller lag.
        if (match > best) {
            best = match;
            bestLag = lag;
        }
    }
    return bestLag;
}

double SnrDb(const Pcm& input, const Pcm& decoded, int lag)
{
    double signal = 0.0, error = 0.0;
    for (std::int64_t i = 0; i < input.Frames() && i + lag < decoded.Frames(); ++i)
        for (int ch = 0; ch < input.channels; ++ch) {
            const double x = input.At(i, ch);
            const double e = decoded.At(i + lag, ch) - x;
            signal += x * x;
            error += e * e;
        }
    // The floor avoids a division by zero on an exact match: signal 1 with error 0 gives 300 dB.
    return 10.0 * std::log10(signal / std::max(error, 1e-30));
}

double BandwidthKhz(const std::vector<double>& power, int rate, int fftSize)
{
    std::vector<double> bands(power.size() / kBandBins + 1, 0.0);
    // Bin 0 is skipped so that a DC offset cannot set the peak.
    for (std::size_t k = 1; k < power.size(); ++k)
        bands[k / kBandBins] += power[k];
    const double peak = *std::max_element(bands.begin(), bands.end());
    int top = 0;
    for (int b = 0; b < int(bands.size()); ++b)
        if (bands[std::size_t(b)] > peak * 1e-6)
            top = b;
    // The upper edge of the top group: at 48 kHz with 2048 points a group spans 187.5 Hz, so top =
    // 106 gives 20.06 kHz.
    return double(top + 1) * kBandBins * rate / fftSize / 1000.0;
}

double CodedBandwidthKhz(const std::vector<double>& decoded, const std::vector<double>& reference, int rate,
                         int fftSize)
{
    std::vector<double> dec(decoded.size() / kBandBins + 1, 0.0), ref(dec);
    for (std::size_t k = 1; k < decoded.size() && k < reference.size(); ++k) {
        dec[k / kBandBins] += decoded[k];
        ref[k / kBandBins] += reference[k];
    }
    const double peak = *std::max_element(ref.begin(), ref.end());
    int top = 0;
    for (int b = 0; b < int(ref.size()); ++b)
        if (ref[std::size_t(b)] > peak * 1e-8 && dec[std::size_t(b)] >= 0.1 * ref[std::size_t(b)])
            top = b;
    return double(top + 1) * kBandBins * rate / fftSize / 1000.0;
}

} // namespace quality
