/*
 * Runs the FFT model through Compare and the gammatone model per channel, then prints both results
 * as one line of numbers. Compare comes first because its lag also aligns the gammatone scores, so
 * both models judge the same samples.
 */
#include "earjudge.h"

#include "earcompare.h"
#include "earmodel.h"
#include "gammatone.h"

#include <cstdio>

namespace quality {

void PrintJudgement(const Pcm& reference, const Pcm& decoded, int rate)
{
    const Comparison first = Compare(reference, decoded, rate);
    std::vector<GammatoneScore> channels, fullRange;
    const GammatoneEar full(rate), lfe(rate, 20.0, 400.0);
    for (int ch = 0; ch < reference.channels; ++ch) {
        const bool isLfe = IsLfe(reference.channels, ch);
        channels.push_back((isLfe ? lfe : full).Score(reference, decoded, ch, first.lag));
        // The LFE's score is printed with its channel but kept out of the combined figure.
        if (!isLfe)
            fullRange.push_back(channels.back());
    }
    const ChannelScore& w = first.whole;
    // Seven fields for the whole, then three per channel: a 6-channel file gives 25.
    std::printf("%d %.1f %.2f %.1f %.2f %.2f %.2f", first.lag,
                CodedBandwidthKhz(w.decodedPower, w.referencePower, rate, EarModel::kFftSize), w.SnrDb(), 100 * w.rdf,
                w.TotalNmrDb(), first.shortWhole.TotalNmrDb(), Combine(fullRange).TotalNmrDb());
    for (int ch = 0; ch < reference.channels; ++ch)
        std::printf(" %.2f %.2f %.1f", first.channels[std::size_t(ch)].TotalNmrDb(), channels[std::size_t(ch)].TotalNmrDb(),
                    CodedBandwidthKhz(first.channels[std::size_t(ch)].decodedPower,
                                      first.channels[std::size_t(ch)].referencePower, rate, EarModel::kFftSize));
    std::printf("\n");
}

} // namespace quality
