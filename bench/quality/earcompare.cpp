#include "earcompare.h"

#include "earmodel.h"

#include <cstdio>

namespace quality {

namespace {
constexpr double kLfeTopHz = 400.0;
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
    std::vector<ChannelScore> fullRange;
    for (int ch = 0; ch < reference.channels; ++ch) {
        const bool lfe = IsLfe(reference.channels, ch);
        result.channels.push_back(
            ScoreChannel(reference, decoded, ch, result.lag, rate, lfe ? 20.0 : 80.0, lfe ? kLfeTopHz : 18000.0));
        if (!lfe)
            fullRange.push_back(result.channels.back());
    }
    result.whole = Combine(fullRange);
    result.bandwidthKhz = BandwidthKhz(result.whole.decodedPower, rate, EarModel::kFftSize);
    return result;
}

void PrintTable(const Comparison& comparison, int rate)
{
    std::printf("%-6s %8s %6s %7s %7s\n", "", "NMR dB", "RDF %", "SNR dB", "bw kHz");
    const int channels = int(comparison.channels.size());
    for (int ch = 0; ch < channels; ++ch) {
        const ChannelScore& c = comparison.channels[std::size_t(ch)];
        std::printf("%-6s %8.2f %6.1f %7.2f %7.1f\n", ChannelName(channels, ch).c_str(), c.TotalNmrDb(), 100 * c.rdf,
                    c.SnrDb(), BandwidthKhz(c.decodedPower, rate, EarModel::kFftSize));
    }
    const ChannelScore& w = comparison.whole;
    std::printf("%-6s %8.2f %6.1f %7.2f %7.1f   (delay %d samples%s)\n", "whole", w.TotalNmrDb(), 100 * w.rdf,
                w.SnrDb(), comparison.bandwidthKhz, comparison.lag, channels == 6 ? "; LFE below 400 Hz, not in the whole" : "");
}

void PrintLine(const Comparison& comparison)
{
    const ChannelScore& w = comparison.whole;
    std::printf("%.2f %.1f %.2f %.1f %d\n", w.TotalNmrDb(), 100 * w.rdf, w.SnrDb(), comparison.bandwidthKhz,
                comparison.lag);
}

} // namespace quality
