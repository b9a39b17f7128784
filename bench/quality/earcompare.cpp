/*
 * Scores a decode against its reference and prints the result. Compare finds one delay for all
 * channels, scores each channel in long and in short frames, then merges the full-range scores
 * into the whole. The three printers only read the finished Comparison, as a table, a line or a
 * list of bands.
 */
#include "earcompare.h"

#include "earmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quality {

namespace {
constexpr double kLfeTopHz = 400.0;
constexpr int kShortFftSize = 256;
// Indexed by channel number; LFE has to stay at index 3, where IsLfe expects it.
constexpr const char* kNames51[] = {"L", "R", "C", "LFE", "Ls", "Rs"};

std::string ChannelName(int channels, int ch)
{
    if (channels == 6)
        return kNames51[ch];
    if (channels == 2)
        return ch == 0 ? "L" : "R";
    return "ch" + std::to_string(ch);
}
} // namespace

Comparison Compare(const Pcm& reference, const Pcm& decoded, int rate)
{
    Comparison result;
    result.lag = FindLag(reference, decoded);
    std::vector<ChannelScore> fullRange, fullRangeShort;
    for (int ch = 0; ch < reference.channels; ++ch) {
        const bool lfe = IsLfe(reference.channels, ch);
        const double low = lfe ? 20.0 : 80.0, high = lfe ? kLfeTopHz : 18000.0;
        result.channels.push_back(ScoreChannel(reference, decoded, ch, result.lag, rate, low, high, EarModel::kFftSize));
        result.shortChannels.push_back(ScoreChannel(reference, decoded, ch, result.lag, rate, low, high, kShortFftSize));
        if (!lfe) {
            // Only these copies reach the whole. IsLfe holds for one channel of six at most, so
            // with one or more channels the list is not empty and front() below is valid.
            fullRange.push_back(result.channels.back());
            fullRangeShort.push_back(result.shortChannels.back());
        }
    }
    result.whole = Combine(fullRange);
    result.whole.bandCentreHz = fullRange.front().bandCentreHz;
    // The bands' mean is taken over linear ratios, not dB: two channels at 1 and 0.01 average
    // 0.505, which PrintBands shows as -2.97 dB rather than -10. Adding band by band relies on the
    // full-range channels sharing the same frequency limits and frame size.
    result.whole.bandNmr.assign(fullRange.front().bandNmr.size(), 0.0);
    for (const ChannelScore& c : fullRange)
        for (std::size_t b = 0; b < c.bandNmr.size(); ++b)
            result.whole.bandNmr[b] += c.bandNmr[b] / double(fullRange.size());
    result.shortWhole = Combine(fullRangeShort);
    // The FFT size must be that of the long frames the power was gathered in, or the bins map to
    // wrong frequencies.
    result.bandwidthKhz = BandwidthKhz(result.whole.decodedPower, rate, EarModel::kFftSize);
    return result;
}

void PrintTable(const Comparison& comparison, int rate)
{
    std::printf("%-6s %8s %6s %7s %7s %10s\n", "", "NMR dB", "RDF %", "SNR dB", "bw kHz", "NMR 5 ms");
    const int channels = int(comparison.channels.size());
    for (int ch = 0; ch < channels; ++ch) {
        const ChannelScore& c = comparison.channels[std::size_t(ch)];
        std::printf("%-6s %8.2f %6.1f %7.2f %7.1f %10.2f\n", ChannelName(channels, ch).c_str(), c.TotalNmrDb(),
                    100 * c.rdf, c.SnrDb(), BandwidthKhz(c.decodedPower, rate, EarModel::kFftSize),
                    comparison.shortChannels[std::size_t(ch)].TotalNmrDb());
    }
    const ChannelScore& w = comparison.whole;
    std::printf("%-6s %8.2f %6.1f %7.2f %7.1f %10.2f   (delay %d samples%s)\n", "whole", w.TotalNmrDb(), 100 * w.rdf,
                w.SnrDb(), comparison.bandwidthKhz, comparison.shortWhole.TotalNmrDb(), comparison.lag,
                channels == 6 ? "; LFE below 400 Hz, not in the whole" : "");
}

void PrintLine(const Comparison& comparison)
{
    const ChannelScore& w = comparison.whole;
    std::printf("%.2f %.1f %.2f %.1f %d %.2f\n", w.TotalNmrDb(), 100 * w.rdf, w.SnrDb(), comparison.bandwidthKhz,
                comparison.lag, comparison.shortWhole.TotalNmrDb());
}

void PrintBands(const Comparison& comparison)
{
    const ChannelScore& w = comparison.whole;
    std::printf("%9s %8s\n", "band Hz", "NMR dB");
    // A band without noise prints as -100 dB instead of minus infinity.
    for (std::size_t b = 0; b < w.bandNmr.size(); ++b)
        std::printf("%9.0f %8.2f\n", w.bandCentreHz[b], 10.0 * std::log10(std::max(w.bandNmr[b], 1e-10)));
}

} // namespace quality
